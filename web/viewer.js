// The EMF viewer: files opened or dropped are converted inside the page by the WebAssembly
// module (emfilter-inline.js) and shown in a grid, each at its own size with zoom and pan,
// its warnings, and downloads as SVG or PNG. No server is involved: the page works from
// file:// as from any static host. ?load=a.emf,b.emf opens files by URL (relative to the page).
'use strict';

(function () {
  const grid = document.getElementById('grid');
  const status = document.getElementById('status');
  const template = document.getElementById('card');
  const cards = [];
  let pending = 0;
  const ready = EmfFilter();

  function setStatus() {
    const n = cards.length;
    status.textContent = pending ? `Converting… (${pending} left)` : n ? `${n} picture${n === 1 ? '' : 's'}` : 'Ready';
    document.body.dataset.state = pending ? 'busy' : 'idle';
  }

  function baseName(name) { return name.replace(/\.(emf|emz)$/i, '') || 'picture'; }

  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // EMZ files are gzip streams of an EMF file.
  async function emfBytes(buffer) {
    const bytes = new Uint8Array(buffer);
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b || typeof DecompressionStream === 'undefined') return bytes;
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Zoom and pan of one view: wheel zooms about the pointer, dragging moves the picture.
  function viewControl(view, img) {
    const s = { scale: 1, x: 0, y: 0, w: 1, h: 1 };
    const apply = () => { img.style.transform = `translate(${s.x}px, ${s.y}px) scale(${s.scale})`; };
    const zoomAt = (k, px, py) => {
      const scale = Math.min(64, Math.max(1 / 64, s.scale * k));
      s.x = px - (px - s.x) * (scale / s.scale);
      s.y = py - (py - s.y) * (scale / s.scale);
      s.scale = scale;
      apply();
    };
    const centre = (scale) => {
      s.scale = scale;
      s.x = (view.clientWidth - s.w * scale) / 2;
      s.y = (view.clientHeight - s.h * scale) / 2;
      apply();
    };
    const fit = () => centre(Math.min(view.clientWidth / s.w, view.clientHeight / s.h));
    view.addEventListener('wheel', (e) => {
      e.preventDefault();
      const r = view.getBoundingClientRect();
      zoomAt(Math.exp(-e.deltaY / 300), e.clientX - r.left, e.clientY - r.top);
    }, { passive: false });
    let drag = null;
    view.addEventListener('pointerdown', (e) => {
      drag = { x: e.clientX - s.x, y: e.clientY - s.y };
      view.setPointerCapture(e.pointerId);
      view.classList.add('dragging');
    });
    view.addEventListener('pointermove', (e) => {
      if (!drag) return;
      s.x = e.clientX - drag.x, s.y = e.clientY - drag.y;
      apply();
    });
    const end = () => { drag = null; view.classList.remove('dragging'); };
    view.addEventListener('pointerup', end);
    view.addEventListener('pointercancel', end);
    return {
      size(w, h) {
        s.w = w, s.h = h;
        img.style.width = w + 'px', img.style.height = h + 'px';
        // Its own size when it fits the box, else fitted.
        if (w <= view.clientWidth && h <= view.clientHeight) centre(1); else fit();
      },
      zoom(k) { zoomAt(k, view.clientWidth / 2, view.clientHeight / 2); },
      actual() { centre(1); },
      fit,
    };
  }

  function addCard(name) {
    const card = template.content.firstElementChild.cloneNode(true);
    card.querySelector('.name').textContent = name;
    card.querySelector('.info').textContent = 'Converting…';
    grid.appendChild(card);
    document.getElementById('hint').hidden = true;
    return card;
  }

  function showResult(card, name, r, ms) {
    const entry = { name, status: r.status, warnings: r.warnings, svg: r.svg, card };
    cards.push(entry);
    card.dataset.status = r.status;
    const info = card.querySelector('.info');
    const list = card.querySelector('.warnings');
    for (const w of r.warnings) {
      const li = document.createElement('li');
      li.textContent = (w.offset === null ? '' : `at 0x${w.offset.toString(16)}: `) + w.text;
      list.appendChild(li);
    }
    if (!r.svg) {
      card.classList.add('failed');
      info.textContent = r.status === 'not-emf' ? 'Not an EMF file' : 'Could not be converted';
      card.querySelector('.tools').hidden = true;
      return entry;
    }
    const view = card.querySelector('.view');
    const img = card.querySelector('.picture');
    const control = viewControl(view, img);
    const url = URL.createObjectURL(new Blob([r.svg], { type: 'image/svg+xml' }));
    entry.loaded = new Promise((resolve) => {
      img.onload = () => {
        const w = img.naturalWidth || r.width, h = img.naturalHeight || r.height;
        control.size(w, h);
        info.textContent = `${Math.round(w)} × ${Math.round(h)} px at 96 dpi · ${(r.svg.length / 1024).toFixed(1)} KB SVG` +
          (ms >= 0.05 ? ` · ${ms.toFixed(1)} ms` : '') + (r.status === 'errors' ? ' · drawn up to the damage' : '');
        resolve();
      };
      img.onerror = () => { info.textContent = 'The browser could not draw the SVG'; resolve(); };
    });
    img.src = url;
    img.alt = name;
    card.querySelector('.zoom-in').onclick = () => control.zoom(1.25);
    card.querySelector('.zoom-out').onclick = () => control.zoom(0.8);
    card.querySelector('.zoom-reset').onclick = () => control.actual();
    card.querySelector('.zoom-fit').onclick = () => control.fit();
    card.querySelector('.save-svg').onclick = () =>
      download(new Blob([r.svg], { type: 'image/svg+xml' }), baseName(name) + '.svg');
    card.querySelector('.save-png').onclick = async () => {
      const m = await ready;
      const w = Math.max(1, Math.round(img.naturalWidth || r.width));
      const h = Math.max(1, Math.round(img.naturalHeight || r.height));
      try {
        download(await m.svgToPng(r.svg, w, h), baseName(name) + '.png');
      } catch (e) {
        info.textContent = e.message;
      }
    };
    return entry;
  }

  async function open(name, getBytes) {
    const card = addCard(name);
    pending++;
    setStatus();
    let entry;
    try {
      const [m, bytes] = await Promise.all([ready, getBytes().then(emfBytes)]);
      const t0 = performance.now();
      const r = m.toSvg(bytes);
      entry = showResult(card, name, r, performance.now() - t0);
      if (entry.loaded) await entry.loaded;
    } catch (e) {
      card.classList.add('failed');
      card.querySelector('.info').textContent = 'Could not be read: ' + e.message;
    }
    pending--;
    setStatus();
  }

  function openFiles(files) {
    for (const f of files) open(f.name, () => f.arrayBuffer());
  }

  document.getElementById('open').addEventListener('change', (e) => { openFiles(e.target.files); e.target.value = ''; });
  const drop = document.getElementById('drop');
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    openFiles(e.dataTransfer.files);
  });
  const dark = document.getElementById('dark');
  dark.addEventListener('change', () => document.body.classList.toggle('dark', dark.checked));
  document.getElementById('clear').addEventListener('click', () => {
    grid.textContent = '';
    cards.length = 0;
    document.getElementById('hint').hidden = false;
    setStatus();
  });

  const params = new URLSearchParams(location.search);
  if (params.get('dark') === '1') dark.checked = true, document.body.classList.add('dark');
  for (const url of (params.get('load') || '').split(',').filter(Boolean))
    open(decodeURIComponent(url.split('/').pop()), () => fetch(url).then((r) => {
      if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
      return r.arrayBuffer();
    }));
  ready.then(() => setStatus(), (e) => { status.textContent = 'The converter could not start: ' + e; });
  window.emfViewer = { cards, ready };
})();
