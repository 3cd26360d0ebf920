// The React peer of the render benchmark: builds the same table tree as render_bench.cpp and
// serialises it with renderToString, reporting renders per second (best of several rounds).
import { createElement as h } from 'react';
import { renderToString } from 'react-dom/server';

const rows = Number(process.argv[2] || 200);
const seconds = Number(process.argv[3] || 2);

function tree() {
  const body = [];
  for (let i = 0; i < rows; i++) {
    body.push(h('tr', { key: i, className: i % 2 ? 'odd row' : 'even row', 'data-id': String(i) },
      h('td', { className: 'px-4 py-2' }, 'Row ' + i),
      h('td', { className: 'px-4 py-2 text-right' }, String(i * 37 % 1000)),
      h('td', { className: 'px-4 py-2' }, 'Fish & chips <' + i + '>'),
      h('td', null, h('a', { href: '/item/' + i, className: 'text-primary' }, 'open')),
      h('td', null, h('input', { type: 'checkbox', name: 'c' + i }))));
  }
  return h('div', { className: 'card', id: 'main' },
    h('h2', { className: 'text-xl font-semibold' }, 'Benchmark table'),
    h('table', { className: 'w-full text-sm' }, h('tbody', null, body)));
}

let best = 0;
let bytes = 0;
for (let round = 0; round < 5; round++) {
  const start = process.hrtime.bigint();
  const end = start + BigInt(Math.round(seconds * 1e9 / 5));
  let n = 0;
  let now = start;
  while (now < end) {
    bytes = renderToString(tree()).length;
    n++;
    now = process.hrtime.bigint();
  }
  best = Math.max(best, n / (Number(now - start) / 1e9));
}
console.log(JSON.stringify({ ops_per_sec: best, bytes }));
