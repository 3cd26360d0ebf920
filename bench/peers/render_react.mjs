// The React peer of the render benchmark. Given a tree description written by
// kit_render_bench --dump, it rebuilds that identical tree with createElement on every
// operation and serialises it with renderToString, reporting operations per second (best of
// several rounds), and also renderToString alone on one prebuilt tree.
// Usage: NODE_ENV=production node render_react.mjs TREE.json SECONDS
import { readFileSync } from 'node:fs';
import { createElement as h } from 'react';
import { renderToString } from 'react-dom/server';

const desc = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const seconds = Number(process.argv[3] || 2);

// React spells two attributes differently; everything else passes through as written.
const rename = { class: 'className', for: 'htmlFor' };

function build(n, key) {
  if (n.t === '') return n.x;
  const props = { key };
  for (const [k, v] of Object.entries(n.a)) props[rename[k] || k] = v;
  if (n.h) {
    props.dangerouslySetInnerHTML = { __html: n.h };
    return h(n.t, props);
  }
  return h(n.t, props, ...n.c.map((c, i) => build(c, i)));
}

function rate(secs, op) {
  let best = 0;
  for (let round = 0; round < 5; round++) {
    const start = process.hrtime.bigint();
    const end = start + BigInt(Math.round(secs * 1e9 / 5));
    let n = 0;
    let now = start;
    while (now < end) {
      op();
      n++;
      now = process.hrtime.bigint();
    }
    best = Math.max(best, n / (Number(now - start) / 1e9));
  }
  return best;
}

let bytes = 0;
const ops = rate(seconds / 2, () => { bytes = renderToString(build(desc, 0)).length; });
const tree = build(desc, 0);
const renderOnly = rate(seconds / 2, () => { bytes = renderToString(tree).length; });
console.log(JSON.stringify({ ops_per_sec: ops, render_only_per_sec: renderOnly, bytes }));
