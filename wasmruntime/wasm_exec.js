(function vornShim() {
  // The vorn browser runtime shim: runs one app.wasm built by the framework's wasm32 toolchain.
  //
  // A `VornRuntime` instantiates one module with the runtime's import set (module "vorn": DOM
  // nodes, attributes, properties, listeners, history, animation frames, timers, fetch; module
  // "wasi_snapshot_preview1": the few calls libc makes, with stdout/stderr to the console) and
  // keeps the table of JS objects that the C++ side refers to by integer handle.
  //
  //   const rt = new VornRuntime();
  //   await rt.instantiate(await WebAssembly.compileStreaming(fetch("/app.wasm")));
  //   rt.start(null);            // or the bytes an earlier instance's dispose() returned
  //   const state = rt.dispose(); // listeners gone, signals snapshotted; the DOM stays
  //
  // The shim and the module must agree on the import set, so the shim carries a version and
  // the module exports the version it was built for; instantiate() refuses a module of another
  // version (or one needing imports this shim lacks) with a VornShimMismatch error. The version
  // follows this file's own text: everything in it lies inside the function vornShim, and the
  // version is the first 32 bits of the SHA-1 of that function's source ("function vornShim" to
  // the last "}"), which the wasm32 build computes from this file the same way
  // (shim_version.cmake). So a staged copy that differs in any byte, from an older checkout say,
  // is refused with the message that names the file to delete, and nobody has to remember to bump
  // a number.
  //
  // While a client runs, Escape and a click outside close the kit's open menus, and Escape its
  // modal (see "Light dismiss" below).
  "use strict";

  // The first 32 bits of the SHA-1 of the UTF-8 bytes of text (FIPS 180-4): a fingerprint of
  // the shim's own source, not a security check. The file is ASCII, so the bytes hashed here
  // are the file's bytes whatever charset the page decoded it with.
  function fingerprint(text) {
    const rotl = (x, n) => ((x << n) | (x >>> (32 - n))) >>> 0;
    const bytes = new TextEncoder().encode(text);
    const n = bytes.length;
    const words = new Uint32Array((((n + 8) >> 6) + 1) * 16);
    for (let i = 0; i < n; i++) words[i >> 2] |= bytes[i] << (24 - 8 * (i & 3));
    words[n >> 2] |= 0x80 << (24 - 8 * (n & 3));
    words[words.length - 1] = n * 8; // the length in bits; the shim is far below 512 MiB
    const h = [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0];
    const w = new Uint32Array(80);
    for (let off = 0; off < words.length; off += 16) {
      for (let t = 0; t < 80; t++) w[t] = t < 16 ? words[off + t] : rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
      let [a, b, c, d, e] = h;
      for (let t = 0; t < 80; t++) {
        const f = t < 20 ? (b & c) | (~b & d) : t < 40 || t >= 60 ? b ^ c ^ d : (b & c) | (b & d) | (c & d);
        const k = t < 20 ? 0x5a827999 : t < 40 ? 0x6ed9eba1 : t < 60 ? 0x8f1bbcdc : 0xca62c1d6;
        const next = (rotl(a, 5) + f + e + k + w[t]) >>> 0;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = next;
      }
      [a, b, c, d, e].forEach((x, i) => { h[i] = (h[i] + x) >>> 0; });
    }
    return h[0];
  }
  const hex = (v) => (v >>> 0).toString(16).padStart(8, "0");

  // See the top of the file: the version is this function's own text. Hashing it here, in
  // script, took 7-14 ms of the main thread while the page loads, all of it before the boot
  // script could even ask for app.wasm. WebCrypto hashes natively and off the main thread, so
  // the digest starts now and is awaited only by instantiate(), long after it is done. A page
  // without WebCrypto's digest (plain http from a host other than localhost is not a secure
  // context) computes the same number with the routine above, once, when it is first needed.
  let shimVersion = null;
  const shimVersionNow = () => {
    if (shimVersion === null) shimVersion = fingerprint(String(vornShim));
    return shimVersion;
  };
  const shimVersionDigest = (() => {
    const subtle = globalThis.crypto && globalThis.crypto.subtle;
    if (!subtle) return Promise.resolve(null);
    return subtle.digest("SHA-1", new TextEncoder().encode(String(vornShim))).then(
      (d) => (shimVersion === null ? (shimVersion = new DataView(d).getUint32(0)) : shimVersion),
      () => null,
    );
  })();
  const shimVersionReady = () => shimVersionDigest.then((v) => (v === null ? shimVersionNow() : v));

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // WASI errno values (wasi_snapshot_preview1).
  const ESUCCESS = 0, EBADF = 8, ENOSYS = 52, ESPIPE = 70;

  class VornShimMismatch extends Error {}

  // Light dismiss. The kit's menus and modal are stateless: open is a flag their owner keeps,
  // and only a click on their own controls reaches the owner. What users expect besides (Escape
  // closes the open menu, else the top modal; a click outside an open menu closes it) is done
  // here by clicking the control that already closes each one, found by the markup's own ARIA
  // roles, so the owner's handler runs as for a real click and the markup stays as it is:
  //   menu:  <div> <div aria-haspopup="menu">trigger</div> <div role="menu">...</div> </div>
  //   modal: <dialog open> <div>backdrop</div> <div>panel</div> </dialog>
  const menuTrigger = (panel) => {
    const box = panel.parentElement;
    if (!box) return null;
    for (const c of box.children) if (c.getAttribute("aria-haspopup") === "menu") return c;
    return null;
  };
  const openMenus = () => [...document.querySelectorAll('[role="menu"]')]
    .map((panel) => ({ box: panel.parentElement, trigger: menuTrigger(panel) }))
    .filter((m) => m.trigger);

  // The clicks given here pass through dismissOutside again; while one runs, those are ours
  // and must not close anything a second time.
  let dismissing = false;
  const clickAll = (els) => {
    dismissing = true;
    try {
      for (const el of els) el.click();
    } finally {
      dismissing = false;
    }
  };

  function dismissOnEscape(ev) {
    if (ev.key !== "Escape" || ev.defaultPrevented) return;
    const menus = openMenus();
    if (menus.length) return clickAll(menus.map((m) => m.trigger));
    const dialogs = document.querySelectorAll("dialog[open]");
    const top = dialogs[dialogs.length - 1];
    if (top && top.firstElementChild) clickAll([top.firstElementChild]);
  }

  function dismissOutside(ev) {
    const t = ev.target;
    if (dismissing || !(t instanceof Node)) return;
    clickAll(openMenus().filter((m) => !m.box.contains(t)).map((m) => m.trigger));
  }

  // Keyboard focus around the same menus and modals, found by the same markers (a dialog
  // element; role="menu", role="menuitem", aria-haspopup="menu"), with nothing written into
  // their markup. A render opens or closes them; around each render the runtime compares what
  // is open with what was open before and moves focus as a native modal dialog and a menu
  // button would:
  //   modal: focus to its first control when it opens; Tab and Shift+Tab go round inside it
  //          while it is the top one; when it closes and focus fell to the page, back to the
  //          control that opened it, if that is still in the document.
  //   menu:  opened from the keyboard, focus on its first enabled item (the last one when
  //          ArrowUp on the trigger opened it); ArrowDown, ArrowUp, Home and End move between
  //          the items; when it closes with focus inside (Escape, an item chosen), focus goes
  //          back to the trigger.
  const focusableSelector = 'a[href], area[href], button, input:not([type="hidden"]), select, textarea, ' +
    'iframe, summary, [tabindex]:not([tabindex="-1"]), [contenteditable]:not([contenteditable="false"])';
  const focusablesIn = (root) => [...root.querySelectorAll(focusableSelector)]
    .filter((el) => !el.disabled && el.getClientRects().length > 0);
  const enabledItems = (panel) => [...panel.querySelectorAll('[role="menuitem"]')]
    .filter((el) => !el.disabled && el.getAttribute("aria-disabled") !== "true");
  const openDialogs = () => [...document.querySelectorAll("dialog[open]")];
  const menuPanel = (trigger) => {
    const box = trigger.parentElement;
    return box ? [...box.children].find((c) => c.getAttribute("role") === "menu") || null : null;
  };
  // What takes focus for a trigger: the kit's trigger is a div around a button.
  const triggerControl = (trigger) => trigger.matches(focusableSelector) ? trigger : focusablesIn(trigger)[0] || null;
  const focusLost = () => !document.activeElement || document.activeElement === document.body;
  // Each open dialog's opener. Kept by the shim, which outlives a client: a modal open across a
  // hot swap still gives focus back.
  const openers = new WeakMap();

  class OverlayFocus {
    constructor() {
      this.dialogs = new Set(openDialogs());
      this.menus = new Map(openMenus().map((m) => [menuPanel(m.trigger), m.trigger]));
      this.keyboard = false; // the last input came from a key, not a pointer
      this.menuStart = "first"; // the item a menu opened from the keyboard starts on
      this.focusIn = new Set(); // the open dialogs and menus that held focus before the render
    }

    beforeRender() {
      const a = document.activeElement;
      this.focusIn = new Set([...this.dialogs, ...this.menus.keys()].filter((el) => el.contains(a)));
    }

    afterRender() {
      // Closings first: a menu item that opens a modal hands focus to the trigger, which the
      // modal then takes as its opener.
      for (const [panel, trigger] of this.menus) {
        if (panel.isConnected && panel.getAttribute("role") === "menu") continue;
        this.menus.delete(panel);
        const c = trigger.isConnected && triggerControl(trigger);
        if (c && this.focusIn.has(panel) && focusLost()) c.focus();
      }
      for (const d of this.dialogs) {
        if (d.isConnected && d.open) continue;
        this.dialogs.delete(d);
        const opener = openers.get(d);
        if (opener && opener.isConnected && focusLost()) opener.focus();
      }
      for (const { trigger } of openMenus()) {
        const panel = menuPanel(trigger);
        if (this.menus.has(panel)) continue;
        this.menus.set(panel, trigger);
        if (this.keyboard) {
          const items = enabledItems(panel);
          const item = this.menuStart === "last" ? items[items.length - 1] : items[0];
          if (item) item.focus();
        }
        this.menuStart = "first";
      }
      for (const d of openDialogs()) {
        if (this.dialogs.has(d)) continue;
        this.dialogs.add(d);
        const a = document.activeElement;
        if (a && a !== document.body && !d.contains(a)) openers.set(d, a);
        const first = focusablesIn(d)[0];
        if (first) first.focus();
      }
      this.focusIn = new Set();
    }

    onPointerDown() { this.keyboard = false; }

    onKeyDown(ev) {
      this.keyboard = true;
      if (ev.defaultPrevented || ev.altKey || ev.ctrlKey || ev.metaKey) return;
      const a = document.activeElement;
      if (!(a instanceof Element)) return;
      if (ev.key === "Tab") return this.keepTabInside(ev, a);
      const panel = a.closest('[role="menu"]');
      if (panel && ["ArrowDown", "ArrowUp", "Home", "End"].includes(ev.key)) {
        const items = enabledItems(panel);
        if (!items.length) return;
        const i = items.indexOf(a.closest('[role="menuitem"]'));
        const n = items.length;
        const next = { ArrowDown: (i + 1) % n, ArrowUp: i < 0 ? n - 1 : (i - 1 + n) % n, Home: 0, End: n - 1 }[ev.key];
        ev.preventDefault();
        items[next].focus();
        return;
      }
      const trigger = a.closest('[aria-haspopup="menu"]');
      if (trigger && (ev.key === "ArrowDown" || ev.key === "ArrowUp")) {
        ev.preventDefault();
        const open = menuPanel(trigger);
        if (open) {
          const items = enabledItems(open);
          const item = ev.key === "ArrowUp" ? items[items.length - 1] : items[0];
          if (item) item.focus();
          return;
        }
        this.menuStart = ev.key === "ArrowUp" ? "last" : "first";
        trigger.click();
      }
    }

    keepTabInside(ev, a) {
      const dialogs = openDialogs();
      const top = dialogs[dialogs.length - 1];
      if (!top) return;
      const items = focusablesIn(top);
      const first = items[0], last = items[items.length - 1];
      if (!first) {
        ev.preventDefault();
      } else if (!top.contains(a)) {
        ev.preventDefault();
        (ev.shiftKey ? last : first).focus();
      } else if (ev.shiftKey ? a === first : a === last) {
        ev.preventDefault();
        (ev.shiftKey ? last : first).focus();
      }
    }
  }

  // The document's own title, shown by pages without a title of their own. Read before any
  // client sets one; when the server rendered a page with its title, the title element keeps
  // the document's in its data-vorn-title attribute.
  let ownTitle = null;
  function documentTitle() {
    if (ownTitle === null) {
      const el = document.querySelector("title");
      ownTitle = el && el.hasAttribute("data-vorn-title") ? el.getAttribute("data-vorn-title") : document.title;
    }
    return ownTitle;
  }

  // After a client navigation. A page load puts a keyboard user at the top of the new document
  // and a screen reader reads the new page out; a page drawn in place does neither by itself. So
  // focus moves to the new page's main content (its <main>, else the container), without
  // scrolling, and the page's name is read out from a polite live region that the runtime owns,
  // beside the container rather than in it: the server's markup and the rendered tree stay as
  // they are. The tabindex that lets <main> take focus goes again once focus leaves it.
  const announcerID = "vorn-announcer";
  function announcer() {
    let el = document.getElementById(announcerID);
    if (!el && document.body) {
      el = document.createElement("div");
      el.id = announcerID;
      el.setAttribute("aria-live", "polite");
      el.setAttribute("aria-atomic", "true");
      // Hidden from sight, not from screen readers (display:none would silence it).
      el.style.cssText = "position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;" +
        "overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap";
      document.body.append(el);
    }
    return el;
  }
  // A page with a title of its own is announced by it, the others by their first heading.
  function pageName(main) {
    if (document.title && document.title !== documentTitle()) return document.title;
    const h = main.querySelector("h1, h2, h3, h4, h5, h6");
    return (h && h.textContent.trim()) || document.title || location.pathname;
  }
  function pageShown(container) {
    const main = container.querySelector("main") || container;
    if (!main.hasAttribute("tabindex")) {
      main.setAttribute("tabindex", "-1");
      main.addEventListener("blur", () => main.removeAttribute("tabindex"), { once: true });
    }
    main.focus({ preventScroll: true });
    const region = announcer();
    if (region) region.textContent = pageName(main);
  }

  class VornRuntime {
    constructor() {
      this.exports = null;
      this.handles = [undefined]; // handle 0 is "no object"
      this.freeHandles = [];
      this.live = 0;
      this.listeners = new Map(); // listener id -> {target, name, fn}
      this.timers = new Map(); // timer id -> setTimeout id
      this.frame = 0; // pending requestAnimationFrame id, 0 when none
      this.fetches = new Set(); // AbortControllers of requests in flight
      this.dead = false;
      this.savedState = null;
      this.outBuf = { 1: "", 2: "" };
      this.overlays = null; // OverlayFocus, from start on
      this.onPopState = () => this.render("vorn_popstate");
      this.onKeyDown = (ev) => {
        if (this.overlays) this.overlays.onKeyDown(ev);
        dismissOnEscape(ev);
      };
      this.onPointerDown = () => this.overlays && this.overlays.onPointerDown();
      this.onOutsideClick = (ev) => dismissOutside(ev);
      // Called as onFault(export name, error) after a fault stopped the instance (the boot
      // script shows it to the developer); optional.
      this.onFault = null;
    }

    static get version() { return shimVersionNow(); }

    // Number of JS objects the module currently holds handles to (tests use it to prove that
    // renders release what they no longer need).
    handleCount() { return this.live; }

    // Instantiates a compiled module. Rejects with VornShimMismatch when the module was built
    // for another version of this shim.
    async instantiate(module) {
      const version = await shimVersionReady();
      const imports = this.importObject();
      for (const imp of WebAssembly.Module.imports(module)) {
        if (imp.module === "vorn" && !(imp.name in imports.vorn)) {
          throw new VornShimMismatch(`app.wasm needs the runtime import "${imp.name}", which this wasm_exec.js (version ${hex(version)}) lacks`);
        }
      }
      const instance = await WebAssembly.instantiate(module, imports);
      const ex = instance.exports;
      if (typeof ex.vorn_shim_version !== "function") {
        throw new VornShimMismatch("app.wasm does not export vorn_shim_version; it was not built by the vorn toolchain");
      }
      const want = ex.vorn_shim_version() >>> 0;
      if (want !== version) {
        throw new VornShimMismatch(`app.wasm was built for wasm_exec.js version ${hex(want)}, but the loaded wasm_exec.js is version ${hex(version)}`);
      }
      this.exports = ex;
    }

    // Runs static constructors once, then the client's start with the state bytes of a
    // previous instance (or nothing). Synchronous: the page is taken over before it returns.
    start(state) {
      const ex = this.exports;
      ex._initialize();
      addEventListener("popstate", this.onPopState);
      // Made before the first navigation: some screen readers skip a live region that arrives
      // together with its text.
      announcer();
      document.addEventListener("keydown", this.onKeyDown);
      document.addEventListener("click", this.onOutsideClick, true);
      document.addEventListener("pointerdown", this.onPointerDown, true);
      let ptr = 0, len = 0;
      if (state && state.length) {
        len = state.length;
        ptr = ex.vorn_alloc(len) >>> 0;
        this.bytes().set(state, ptr);
      }
      this.call("vorn_start", ptr, len);
      this.overlays = new OverlayFocus();
    }

    // Calls an export that renders (the frame, a history move), with focus kept right around
    // the menus and modals the render opens or closes.
    render(name) {
      if (this.overlays) this.overlays.beforeRender();
      this.call(name);
      if (this.overlays && !this.dead) this.overlays.afterRender();
    }

    // Stops the client: it snapshots its signals (returned as bytes for the next instance; after
    // a fault, the snapshot it kept after the last event it handled, or null if none), and
    // every listener, timer, frame and pending request of this instance is dropped. The DOM is
    // left as it is so that the next instance can take it over without a blank frame.
    dispose() {
      if (!this.dead) this.call("vorn_dispose");
      this.dead = true;
      removeEventListener("popstate", this.onPopState);
      document.removeEventListener("keydown", this.onKeyDown);
      document.removeEventListener("click", this.onOutsideClick, true);
      document.removeEventListener("pointerdown", this.onPointerDown, true);
      this.overlays = null;
      for (const l of this.listeners.values()) l.target.removeEventListener(l.name, l.fn);
      this.listeners.clear();
      for (const t of this.timers.values()) clearTimeout(t);
      this.timers.clear();
      if (this.frame) cancelAnimationFrame(this.frame);
      this.frame = 0;
      for (const c of this.fetches) c.abort();
      this.fetches.clear();
      this.handles = [undefined];
      this.freeHandles = [];
      this.live = 0;
      return this.savedState;
    }

    // Calls an export unless the instance is gone. A trap leaves the C++ side in an unknown
    // state, so the instance stops there; the page keeps what it shows.
    call(name, ...args) {
      if (this.dead) return undefined;
      try {
        return this.exports[name](...args);
      } catch (err) {
        this.dead = true;
        console.error(`vorn: the client stopped after a fault in ${name}:`, err);
        if (typeof this.onFault === "function") {
          try {
            this.onFault(name, err);
          } catch (reportErr) {
            console.error(reportErr);
          }
        }
        return undefined;
      }
    }

    // Memory views are made afresh on every access: growing the memory detaches old buffers.
    bytes() { return new Uint8Array(this.exports.memory.buffer); }
    view() { return new DataView(this.exports.memory.buffer); }
    str(ptr, len) {
      return decoder.decode(new Uint8Array(this.exports.memory.buffer, ptr >>> 0, len >>> 0));
    }
    // Copies bytes into a buffer the module allocates (and later frees).
    bytesIn(u8) {
      if (!u8.length) return 0;
      const ptr = this.exports.vorn_alloc(u8.length) >>> 0;
      this.bytes().set(u8, ptr);
      return ptr;
    }
    // Writes s into buf when it fits in cap bytes; returns its full UTF-8 length so that the
    // caller can retry with a larger buffer.
    strOut(s, buf, cap) {
      const b = encoder.encode(s);
      if (b.length <= cap) this.bytes().set(b, buf >>> 0);
      return b.length;
    }

    put(obj) {
      if (obj === null || obj === undefined) return 0;
      let h = this.freeHandles.pop();
      if (h === undefined) {
        h = this.handles.length;
        this.handles.push(obj);
      } else {
        this.handles[h] = obj;
      }
      this.live++;
      return h;
    }
    get(h) { return this.handles[h]; }
    release(h) {
      if (h > 0 && this.handles[h] !== undefined) {
        this.handles[h] = undefined;
        this.freeHandles.push(h);
        this.live--;
      }
    }

    console(fd, text) {
      // Line-buffered like a terminal: a console entry per complete line.
      let buf = this.outBuf[fd] + text;
      let nl;
      while ((nl = buf.indexOf("\n")) >= 0) {
        const line = buf.slice(0, nl);
        if (fd === 2) console.error(line); else console.log(line);
        buf = buf.slice(nl + 1);
      }
      this.outBuf[fd] = buf;
    }

    fetchDone(id, status, body) {
      if (this.dead) return;
      const ptr = this.bytesIn(body);
      this.call("vorn_fetch_done", id, status, ptr, body.length);
    }

    importObject() {
      const rt = this;
      const vorn = {
        // --- tree walking, for taking over server-rendered markup
        getElementById: (p, n) => rt.put(document.getElementById(rt.str(p, n))),
        firstChild: (h) => rt.put(rt.get(h).firstChild),
        nextSibling: (h) => rt.put(rt.get(h).nextSibling),
        // 1 element, 3 text, anything else as the DOM numbers it.
        nodeKind: (h) => rt.get(h).nodeType,
        localName: (h, buf, cap) => rt.strOut(rt.get(h).localName || "", buf, cap),
        // Attribute names, separated by single spaces (names cannot hold white space).
        attrNames: (h, buf, cap) => rt.strOut(rt.get(h).getAttributeNames().join(" "), buf, cap),
        // Removes h and every sibling after it.
        removeFrom: (h) => {
          let n = rt.get(h);
          while (n) {
            const next = n.nextSibling;
            n.remove();
            n = next;
          }
        },

        // --- building and patching
        createElement: (p, n, svg) => rt.put(svg
          ? document.createElementNS("http://www.w3.org/2000/svg", rt.str(p, n))
          : document.createElement(rt.str(p, n))),
        createText: (p, n) => rt.put(document.createTextNode(rt.str(p, n))),
        setText: (h, p, n) => {
          const node = rt.get(h), s = rt.str(p, n);
          if (node.nodeValue !== s) node.nodeValue = s;
        },
        setAttr: (h, kp, kn, vp, vn) => {
          const el = rt.get(h), k = rt.str(kp, kn), v = rt.str(vp, vn);
          if (el.getAttribute(k) !== v) el.setAttribute(k, v);
        },
        removeAttr: (h, kp, kn) => rt.get(h).removeAttribute(rt.str(kp, kn)),
        // Assigning an equal value is skipped: for an input it would move the caret.
        setProp: (h, kp, kn, vp, vn) => {
          const el = rt.get(h), k = rt.str(kp, kn), v = rt.str(vp, vn);
          if (el[k] !== v) el[k] = v;
        },
        clearProp: (h, kp, kn) => {
          const el = rt.get(h), k = rt.str(kp, kn);
          if (el[k] !== "") el[k] = "";
        },
        setHTML: (h, p, n) => {
          const el = rt.get(h), s = rt.str(p, n);
          if (el.innerHTML !== s) el.innerHTML = s;
        },
        // Taking over server markup: the browser serialises parsed markup its own way ("<path/>"
        // comes back as "<path></path>"), so the text cannot be compared; the parsed trees can.
        adoptHTML: (h, p, n) => {
          const el = rt.get(h), probe = el.cloneNode(false);
          probe.innerHTML = rt.str(p, n);
          if (!probe.isEqualNode(el)) el.replaceChildren(...probe.childNodes);
        },
        // ref 0 appends.
        insertBefore: (parent, child, ref) => {
          rt.get(parent).insertBefore(rt.get(child), ref ? rt.get(ref) : null);
        },
        removeNode: (h) => rt.get(h).remove(),
        release: (h) => rt.release(h),

        // --- events
        listen: (h, p, n, id) => {
          const target = rt.get(h), name = rt.str(p, n);
          const fn = (ev) => {
            if (rt.dead) return;
            const eh = rt.put(ev);
            try {
              rt.call("vorn_event", id, eh);
            } finally {
              rt.release(eh);
            }
          };
          target.addEventListener(name, fn);
          rt.listeners.set(id, { target, name, fn });
        },
        unlisten: (id) => {
          const l = rt.listeners.get(id);
          if (!l) return;
          l.target.removeEventListener(l.name, l.fn);
          rt.listeners.delete(id);
        },
        eventValue: (h, buf, cap) => {
          const t = rt.get(h).currentTarget;
          const v = t && t.value !== undefined && t.value !== null ? String(t.value) : "";
          return rt.strOut(v, buf, cap);
        },
        preventDefault: (h) => rt.get(h).preventDefault(),
        eventPlainClick: (h) => {
          const ev = rt.get(h);
          if (ev.type !== "click" || typeof ev.button !== "number") return 1;
          return ev.button === 0 && !ev.ctrlKey && !ev.metaKey && !ev.shiftKey && !ev.altKey ? 1 : 0;
        },

        // --- location and history
        locationPath: (buf, cap) => rt.strOut(location.pathname, buf, cap),
        // Without the "?".
        locationSearch: (buf, cap) => rt.strOut(location.search.slice(1), buf, cap),
        // An empty title gives the document back its own.
        setTitle: (p, n) => {
          const t = n ? rt.str(p, n) : documentTitle();
          if (document.title !== t) document.title = t;
        },
        pageShown: (h) => pageShown(rt.get(h)),
        pushState: (p, n) => {
          history.pushState(null, "", rt.str(p, n));
          scrollTo(0, 0);
        },

        // --- scheduling
        requestFrame: () => {
          if (rt.frame) return;
          rt.frame = requestAnimationFrame(() => {
            rt.frame = 0;
            rt.render("vorn_frame");
          });
        },
        setTimer: (id, ms) => {
          rt.timers.set(id, setTimeout(() => {
            rt.timers.delete(id);
            rt.call("vorn_timer", id);
          }, ms));
        },
        clearTimer: (id) => {
          clearTimeout(rt.timers.get(id));
          rt.timers.delete(id);
        },

        // --- network: the answer arrives later through vorn_fetch_done(id, status, body).
        // status is the HTTP status, or 0 with the error text as the body when no response came.
        fetch: (id, mp, mn, up, un, cp, cn, bp, bn) => {
          const init = { method: rt.str(mp, mn), headers: {} };
          const url = rt.str(up, un);
          if (cn) init.headers["Content-Type"] = rt.str(cp, cn);
          if (bn) init.body = rt.bytes().slice(bp >>> 0, (bp >>> 0) + bn);
          const ctl = new AbortController();
          init.signal = ctl.signal;
          rt.fetches.add(ctl);
          fetch(url, init)
            .then(async (resp) => {
              const body = new Uint8Array(await resp.arrayBuffer());
              rt.fetches.delete(ctl);
              rt.fetchDone(id, resp.status, body);
            })
            .catch((err) => {
              rt.fetches.delete(ctl);
              rt.fetchDone(id, 0, encoder.encode(String(err && err.message || err)));
            });
        },

        // --- hot swap: the snapshot handed on to the next instance
        saveState: (p, n) => { rt.savedState = rt.bytes().slice(p >>> 0, (p >>> 0) + n); },
      };

      const wasi = {
        fd_write: (fd, iovs, iovsLen, nwritten) => {
          const dv = rt.view();
          let text = "", total = 0;
          for (let i = 0; i < iovsLen; i++) {
            const p = dv.getUint32(iovs + i * 8, true), n = dv.getUint32(iovs + i * 8 + 4, true);
            text += rt.str(p, n);
            total += n;
          }
          if (fd !== 1 && fd !== 2) return EBADF;
          rt.console(fd, text);
          dv.setUint32(nwritten, total, true);
          return ESUCCESS;
        },
        fd_read: () => EBADF,
        fd_close: () => ESUCCESS,
        fd_seek: () => ESPIPE,
        // The standard streams are character devices without seek rights: libc then treats
        // them as terminals and flushes per line.
        fd_fdstat_get: (fd, p) => {
          if (fd > 2) return EBADF;
          const dv = rt.view();
          dv.setUint8(p, 2);
          dv.setUint16(p + 2, 0, true);
          dv.setBigUint64(p + 8, 0n, true);
          dv.setBigUint64(p + 16, 0n, true);
          return ESUCCESS;
        },
        fd_prestat_get: () => EBADF,
        fd_prestat_dir_name: () => EBADF,
        environ_sizes_get: (count, size) => {
          rt.view().setUint32(count, 0, true);
          rt.view().setUint32(size, 0, true);
          return ESUCCESS;
        },
        environ_get: () => ESUCCESS,
        args_sizes_get: (count, size) => {
          rt.view().setUint32(count, 0, true);
          rt.view().setUint32(size, 0, true);
          return ESUCCESS;
        },
        args_get: () => ESUCCESS,
        clock_res_get: (id, p) => {
          rt.view().setBigUint64(p, 1000n, true);
          return ESUCCESS;
        },
        clock_time_get: (id, precision, p) => {
          const ns = id === 0
            ? BigInt(Date.now()) * 1000000n
            : BigInt(Math.round((performance.timeOrigin + performance.now()) * 1e6));
          rt.view().setBigUint64(p, ns, true);
          return ESUCCESS;
        },
        random_get: (p, n) => {
          for (let off = 0; off < n; off += 65536) {
            crypto.getRandomValues(new Uint8Array(rt.exports.memory.buffer, (p >>> 0) + off, Math.min(65536, n - off)));
          }
          return ESUCCESS;
        },
        sched_yield: () => ESUCCESS,
        proc_exit: (code) => { throw new Error(`app.wasm exited with status ${code}`); },
      };
      // libc may reach for a call the browser cannot give; it gets "not supported" instead of
      // failing to instantiate.
      const wasiProxy = new Proxy(wasi, {
        get: (t, name) => (name in t ? t[name] : () => ENOSYS),
        has: () => true,
      });
      return { vorn, wasi_snapshot_preview1: wasiProxy };
    }
  }

  globalThis.VornRuntime = VornRuntime;
  globalThis.VornShimMismatch = VornShimMismatch;
})();
