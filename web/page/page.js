// penwick-web: the page. Opens a model from the picker, a drop or ?model=,
// draws it every animation frame through the core and the WebGL renderer,
// and passes the viewer's mouse, wheel, touch and key input to the core's
// rules. Nothing leaves the page: the files stay in its memory.
import { Core } from './page_core.js';
import { fetchFile, filesFromDrop, filesFromPicker } from './page_files.js';
import { Renderer } from './page_gl.js';
import { Panels } from './page_panels.js';

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);

let core, renderer, panels;
let shownFiles = [];      // the files of the model on screen, for the export
let shownPath = '';       // its main file
let readyPending = false; // set document.body.dataset.ready after the next frame
let infoHidden = params.get('info') === '0';
let viewSize = null;      // [w, h] from size=, else the view fills its area as a square

function setMessage(text) {
  $('message').textContent = text;
}

// The URL's settings, read as penwick-shot reads its options.
function urlSettings() {
  const bad = [];
  const out = {};
  const number = (key, test) => {
    if (!params.has(key)) return undefined;
    const v = Number(params.get(key));
    if (params.get(key).trim() === '' || !Number.isFinite(v) || !test(v)) bad.push(key);
    return v;
  };
  out.frame = number('frame', (v) => v >= 0);
  out.body = number('body', (v) => Number.isInteger(v) && v >= 0);
  for (const [key, count] of [['turn', 2], ['size', 2]]) {
    if (!params.has(key)) continue;
    const parts = params.get(key).split(',').map(Number);
    if (parts.length !== count || parts.some((v) => !Number.isFinite(v))) bad.push(key);
    out[key] = parts;
  }
  if (out.size && out.size.some((v) => !Number.isInteger(v) || v < 1 || v > 4096)) bad.push('size');
  if (params.has('sequence')) out.sequence = params.get('sequence');
  return { settings: out, bad };
}

const { settings: fromUrl, bad: badUrl } = urlSettings();

function applyUrlSettings() {
  const problems = [];
  if (fromUrl.sequence !== undefined) {
    const s = core.findSequence(fromUrl.sequence);
    if (s < 0) problems.push(`sequence: no sequence '${fromUrl.sequence}' (the model has ${core.call('sequence_count')})`);
    else core.call('choose_sequence', s);
  }
  if (fromUrl.frame !== undefined && !badUrl.includes('frame')) {
    core.call('set_frame', fromUrl.frame);
    core.call('set_playing', 0);
  }
  if (fromUrl.body !== undefined && !badUrl.includes('body') && !core.call('set_body', fromUrl.body)) {
    problems.push(`body: ${fromUrl.body} is not below the model's ${core.call('body_count')} bodies`);
  }
  if (fromUrl.turn && !badUrl.includes('turn')) core.call('set_turn', fromUrl.turn[0], fromUrl.turn[1]);
  return problems;
}

// Shows the model at `path` among `files`, or says why not and keeps the
// model on screen. `fetchMissing` fetches companions the loader asks for.
async function openModel(path, files, fetchMissing) {
  const given = new Map(files.map((f) => [f.name, f]));
  core.setFiles(files);
  let status = core.open(path);
  while (status === 1 && fetchMissing) {
    const name = core.missing();
    if (given.has(name)) break;
    const f = await fetchFile(name);
    if (!f) break;
    given.set(name, f);
    core.addFile(f);
    status = core.open(path);
  }
  const message = status === 0 ? '' : core.message();
  core.call('files_clear');
  if (status !== 0) {
    setMessage(message);
    return false;
  }
  shownFiles = Array.from(given.values());
  shownPath = path;
  $('hint').hidden = true;
  renderer.setTextures(core.takeTextures());
  panels.build();
  setMessage('');
  return true;
}

let openings = 0;  // files handed over and answered, for scripts waiting on a drop

async function openGiven(files) {
  try {
    if (files.length === 0) return;
    core.setFiles(files);
    const main = core.mainFile();
    if (!main) {
      core.call('files_clear');
      setMessage(`no model file among ${files.map((f) => f.name).join(', ')}`);
      return;
    }
    await openModel(main, files, false);
  } finally {
    ++openings;
  }
}

function layout() {
  const canvas = $('canvas');
  const dpr = window.devicePixelRatio || 1;
  let w, h;
  if (viewSize) {
    [w, h] = viewSize;
  } else {
    const area = $('view-area').getBoundingClientRect();
    w = h = Math.max(1, Math.floor(Math.min(area.width, area.height)));
  }
  canvas.style.width = w + 'px';
  canvas.style.height = h + 'px';
  canvas.width = Math.round(w * dpr);
  canvas.height = Math.round(h * dpr);
}

let lastInfo = '';
function drawFrame(now) {
  {
    // The viewer's projection has aspect 1 whatever the window's shape.
    renderer.draw(core.frame(Math.floor(now), 1.0));
    panels.refresh();
    const info = infoHidden ? '' : core.infoRows().join('\n');
    if (info !== lastInfo) {
      lastInfo = info;
      const rows = info ? info.split('\n') : [];
      $('info').hidden = infoHidden;
      $('info-rows').replaceChildren(...rows.reverse().map((r) => Object.assign(document.createElement('div'), { textContent: r })));
    }
    if (readyPending) {
      readyPending = false;
      document.body.dataset.ready = '1';
    }
  }
  requestAnimationFrame(drawFrame);
}

// Pointer positions in the view's CSS pixels, as the viewer's window
// coordinates (y down).
function viewPoint(e) {
  const r = $('canvas').getBoundingClientRect();
  return [Math.round(e.clientX - r.left), Math.round(e.clientY - r.top)];
}

function wireInput() {
  const canvas = $('canvas');
  const held = new Set();
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('mousedown', (e) => {
    e.preventDefault();
    if (e.button > 2) return;
    held.add(e.button);
    core.call('button', e.button, 0, ...viewPoint(e));
  });
  window.addEventListener('mousemove', (e) => {
    if (held.size) core.call('motion', ...viewPoint(e));
  });
  window.addEventListener('mouseup', (e) => {
    if (!held.delete(e.button)) return;
    core.call('button', e.button, 1, ...viewPoint(e));
  });
  // The wheel steps as the zoom keys do: up brings the model closer.
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    if (e.deltaY !== 0) core.call('zoom_step', e.deltaY < 0 ? 1 : -1, viewPoint(e)[0]);
  }, { passive: false });
  document.addEventListener('keydown', (e) => {
    if (e.target.closest && e.target.closest('input, select, textarea')) return;
    if (e.key.length !== 1 && e.key !== 'Escape') return;
    const code = e.key === 'Escape' ? 27 : e.key.charCodeAt(0);
    if (code > 255) return;
    const sequence = core.call('sequence');
    const effect = core.call('key', code, 0);
    if (effect === 3) infoHidden = !infoHidden;  // s
    if (effect === 2) $('help').hidden = !$('help').hidden;  // h
    if (core.call('sequence') !== sequence) panels.build();
    else panels.refresh();
  });
  // Touch: one finger turns, two pan by their midpoint and pinch zooms.
  let touchMode = 0, lastSpread = 0;
  const touchPoint = (t) => viewPoint(t);
  const spread = (a, b) => Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
  const midpoint = (a, b) => ({ clientX: (a.clientX + b.clientX) / 2, clientY: (a.clientY + b.clientY) / 2 });
  const startTouch = (e) => {
    e.preventDefault();
    const t = e.touches;
    if (touchMode) core.call('button', touchMode === 1 ? 2 : 0, 1, 0, 0);
    touchMode = 0;
    if (t.length === 1) {
      touchMode = 1;
      core.call('button', 2, 0, ...touchPoint(t[0]));
    } else if (t.length >= 2) {
      touchMode = 2;
      lastSpread = spread(t[0], t[1]);
      core.call('button', 0, 0, ...touchPoint(midpoint(t[0], t[1])));
    }
  };
  canvas.addEventListener('touchstart', startTouch, { passive: false });
  canvas.addEventListener('touchend', startTouch, { passive: false });
  canvas.addEventListener('touchcancel', startTouch, { passive: false });
  canvas.addEventListener('touchmove', (e) => {
    e.preventDefault();
    const t = e.touches;
    if (touchMode === 1 && t.length === 1) {
      core.call('motion', ...touchPoint(t[0]));
    } else if (touchMode === 2 && t.length >= 2) {
      core.call('motion', ...touchPoint(midpoint(t[0], t[1])));
      const s = spread(t[0], t[1]);
      const d = Math.round(s - lastSpread);
      if (d !== 0) {
        core.call('zoom_drag', d);
        lastSpread += d;
      }
    }
  }, { passive: false });
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = Object.assign(document.createElement('a'), { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function baseName(path) {
  return path.split('/').pop().replace(/\.[^.]*$/, '');
}

function savePng() {
  $('canvas').toBlob(async (blob) => {
    download(new Uint8Array(await blob.arrayBuffer()), `${baseName(shownPath) || 'penwick'}.png`, 'image/png');
  }, 'image/png');
}

// penwick-export's own main, run on the shown model's files in the
// module's memory file system, with the body on screen.
function exportGlb() {
  if (!shownPath) return;
  const FS = core.m.FS;
  const root = '/export';
  const errors = [];
  core.errorLines = errors;
  try {
    FS.mkdirTree(root);
    for (const f of shownFiles) {
      const path = `${root}/${f.name}`;
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, f.bytes);
    }
    FS.chdir(root);
    const out = 'penwick-web-export.glb';
    const status = core.m.callMain([shownPath, '-o', out, '--body', String(core.call('body'))]);
    if (status === 0) {
      download(FS.readFile(out), `${baseName(shownPath)}.glb`, 'model/gltf-binary');
      setMessage('');
    } else {
      setMessage(errors.join(' ').replace(/^penwick-export: /, '') || `the export failed (status ${status})`);
    }
  } finally {
    core.errorLines = null;
    FS.chdir('/');
    removeTree(FS, root);
  }
}

function removeTree(FS, path) {
  let stat;
  try { stat = FS.stat(path); } catch { return; }
  if (FS.isDir(stat.mode)) {
    for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') removeTree(FS, `${path}/${name}`);
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

async function start() {
  const module = await PenwickModule({
    print: () => {},
    printErr: (line) => { if (core && core.errorLines) core.errorLines.push(line); },
  });
  core = new Core(module);
  renderer = new Renderer($('canvas'));
  panels = new Panels($('panels'), core, { resetView: () => core.call('reset_view') });
  if (params.get('panels') === '0') document.body.classList.add('view-only');
  if (fromUrl.size && !badUrl.includes('size')) viewSize = fromUrl.size;
  layout();
  window.addEventListener('resize', layout);
  wireInput();

  $('picker').addEventListener('change', async (e) => {
    await openGiven(await filesFromPicker(e.target.files));
    e.target.value = '';
  });
  const area = $('view-area');
  area.addEventListener('dragover', (e) => { e.preventDefault(); area.classList.add('dropping'); });
  area.addEventListener('dragleave', () => area.classList.remove('dropping'));
  area.addEventListener('drop', async (e) => {
    e.preventDefault();
    area.classList.remove('dropping');
    await openGiven(await filesFromDrop(e.dataTransfer));
  });
  $('save').addEventListener('click', savePng);
  $('export').addEventListener('click', exportGlb);

  // For scripts and tests: the core and the renderer's read-back.
  window.penwick = { core, readRgb: () => renderer.readRgb(), openGiven, openings: () => openings };

  if (badUrl.length) setMessage(`bad page settings: ${badUrl.join(', ')}`);
  const model = params.get('model');
  if (model) {
    const main = await fetchFile(model);
    if (!main) {
      setMessage(`unable to open ${model}`);
      document.body.dataset.failed = '1';
    } else if (await openModel(model, [main], true)) {
      const problems = applyUrlSettings();
      panels.build();  // the URL's sequence has blends of its own
      if (problems.length) setMessage(problems.join('; '));
      readyPending = true;
    } else {
      document.body.dataset.failed = '1';
    }
  }
  requestAnimationFrame(drawFrame);
}

start().catch((e) => setMessage(String(e && e.message ? e.message : e)));
