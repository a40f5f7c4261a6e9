// Zembra Studio's page: edits the show's manifest, plays the engine's own
// frames of it, saves it, builds it and exports it, through the studio's
// server (zembra-pack studio) on 127.0.0.1.

import {
  PICTURE_FIELDS, SHOW_FIELDS, STARTUP_FIELDS, CONFIG_FIELDS, TRACK_FIELDS, VIDEO_FIELDS, LOGO_FIELDS,
  FRAME_FIELDS, PREVIEW_SCREENS, isPicture, isMusic, toToml, fitToMusic,
} from './manifest.js';

const $ = (id) => document.getElementById(id);

const state = {
  manifest: {},
  version: 'none',
  savedText: null,   // the text on disk as this page last loaded or saved it
  files: [],
  effects: [],
  windows: false,
  selected: 0,
  undo: [],
  redo: [],
  problems: [],
  tracks: [],
  stripKey: '',
};

// For the tests and the benchmarks: what the page is doing.
window.studio = { state, stats: { previews: [] }, ready: false };

// --- the server -------------------------------------------------------------

async function api(path, options = {}) {
  const res = await fetch(path, { credentials: 'same-origin', cache: 'no-store', ...options });
  return res;
}

async function apiJson(path, options) {
  const res = await api(path, options);
  let body = {};
  try { body = await res.json(); } catch { body = { error: 'the server said ' + res.status }; }
  return { ok: res.ok, status: res.status, body };
}

const text = () => toToml(state.manifest);
const clone = (v) => JSON.parse(JSON.stringify(v));

function setStatus(message) { $('status').textContent = message; }

function download(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

function fileName(res, fallback) {
  const m = /filename="([^"]+)"/.exec(res.headers.get('Content-Disposition') || '');
  return m ? m[1] : fallback;
}

// --- editing ----------------------------------------------------------------

const pictures = () => (state.manifest.background ||= []);
const dirty = () => state.savedText === null || text() !== state.savedText;

// Every edit goes through here: undo keeps the manifest before it.
function change(edit, { preview = false } = {}) {
  const before = JSON.stringify(state.manifest);
  edit(state.manifest);
  if (JSON.stringify(state.manifest) === before) return;
  state.undo.push(before);
  if (state.undo.length > 500) state.undo.shift();
  state.redo = [];
  edited(preview);
}

function edited(preview) {
  if (state.manifest.background && state.manifest.background.length === 0) delete state.manifest.background;
  state.selected = Math.max(0, Math.min(state.selected, pictures().length - 1));
  if (state.manifest.background && state.manifest.background.length === 0) delete state.manifest.background;
  render();
  scheduleProblems();
  if (preview) previewPicture(state.selected);
}

function undo() {
  if (state.undo.length === 0) return;
  state.redo.push(JSON.stringify(state.manifest));
  state.manifest = JSON.parse(state.undo.pop());
  edited(false);
}

function redo() {
  if (state.redo.length === 0) return;
  state.undo.push(JSON.stringify(state.manifest));
  state.manifest = JSON.parse(state.redo.pop());
  edited(false);
}

function move(from, to) {
  const list = pictures();
  if (to < 0 || to >= list.length || from === to) return;
  change(() => {
    const [item] = list.splice(from, 1);
    list.splice(to, 0, item);
  });
  state.selected = to;
  render();
  const li = $('strip').children[to];
  if (li) li.focus();
}

// --- problems ---------------------------------------------------------------

// One check at a time (a large show's takes seconds); edits made meanwhile
// are checked when it ends.
let problemsTimer = 0;
let problemsRun = 0;
let checking = false;
let checkAgain = false;
function scheduleProblems() {
  clearTimeout(problemsTimer);
  problemsTimer = setTimeout(checkProblems, 250);
}

async function checkProblems() {
  if (checking) { checkAgain = true; return; }
  checking = true;
  const run = ++problemsRun;
  const sent = text();
  let answer;
  try {
    answer = await apiJson('/api/problems', { method: 'POST', body: sent });
  } finally {
    checking = false;
  }
  if (checkAgain || sent !== text()) { checkAgain = false; scheduleProblems(); }
  const { ok, body } = answer;
  if (run !== problemsRun) return;
  state.problems = ok ? body.problems : [{ field: '', text: body.error || 'the problems could not be checked' }];
  state.windows_notes = ok ? body.windows : [];
  state.tracks = ok ? body.tracks : [];
  render();
}

const problemsOf = (field) => state.problems.filter((p) => p.field === field);
const problemsUnder = (prefix) =>
  state.problems.filter((p) => p.field === prefix || p.field.startsWith(prefix + '.') || p.field.startsWith(prefix + '['));

function problemLines(list) {
  return list.map((p) => {
    const line = document.createElement('div');
    line.className = 'problem';
    line.textContent = p.text;
    return line;
  });
}

// --- fields -----------------------------------------------------------------

function hex(rgb) {
  return '#' + (rgb || [0, 0, 0]).map((v) => Number(v).toString(16).padStart(2, '0')).join('');
}
function rgb(hexText) {
  return [1, 3, 5].map((i) => parseInt(hexText.slice(i, i + 2), 16));
}

function effectName(value) {
  if (typeof value === 'number') return state.effects[value - 1] || String(value);
  const found = state.effects.find((e) => e.toLowerCase() === String(value).toLowerCase());
  return found || String(value);
}

// One row: the control for table[def.key]; set(value) stores it (undefined
// removes the key). inherited is what applies when the key is absent.
function fieldRow(def, table, path, set, inherited) {
  const row = document.createElement('div');
  row.className = 'field';
  row.dataset.field = path + '.' + def.key;
  const id = 'f-' + (path + '-' + def.key).replace(/[^A-Za-z0-9_-]/g, '_');
  const label = document.createElement('label');
  label.textContent = def.label;
  label.htmlFor = id;
  row.append(label);
  const has = table && Object.prototype.hasOwnProperty.call(table, def.key);
  const value = has ? table[def.key] : inherited ?? def.fallback;
  if (!has) row.classList.add('inherited');
  let control;
  const number = (input, v) => { input.type = 'number'; if (def.min !== undefined) input.min = def.min; if (def.max !== undefined) input.max = def.max; if (def.step) input.step = def.step; input.value = v ?? ''; };
  switch (def.type) {
    case 'effect':
    case 'select':
    case 'file': {
      control = document.createElement('select');
      let options;
      if (def.type === 'effect') options = state.effects;
      else if (def.type === 'select') options = def.options;
      else {
        options = state.files.filter((f) => def.kind === 'any' || (def.kind === 'music' ? isMusic(f) : isPicture(f)));
        if (def.optional) options = [''].concat(options);
        if (value && !options.includes(value)) options = [value].concat(options);
      }
      for (const o of options) {
        const opt = document.createElement('option');
        opt.value = o;
        opt.textContent = o === '' ? '(none)' : o;
        control.append(opt);
      }
      control.value = def.type === 'effect' ? effectName(value ?? def.fallback) : value ?? '';
      control.addEventListener('change', () => set(control.value === '' ? undefined : control.value));
      break;
    }
    case 'int':
      control = document.createElement('input');
      number(control, value);
      control.addEventListener('change', () => {
        if (control.value === '') return set(undefined);
        const v = Math.round(Number(control.value));
        if (Number.isFinite(v)) set(v);
      });
      break;
    case 'bool':
      control = document.createElement('input');
      control.type = 'checkbox';
      control.checked = Boolean(value);
      control.addEventListener('change', () => set(control.checked));
      break;
    case 'color':
      control = document.createElement('input');
      control.type = 'color';
      control.value = hex(value);
      control.addEventListener('change', () => set(rgb(control.value)));
      break;
    case 'text':
      control = document.createElement('input');
      control.type = 'text';
      control.value = value ?? '';
      control.addEventListener('change', () => set(control.value));
      break;
    case 'pair': {
      control = document.createElement('span');
      control.className = 'pair';
      const count = def.count || 2;
      const pair = value || new Array(count).fill(0);
      const inputs = [...Array(count).keys()].map((i) => {
        const input = document.createElement('input');
        number(input, pair[i]);
        input.setAttribute('aria-label', def.label + ' (' + ['first', 'second', 'third'][i] + ')');
        control.append(input);
        return input;
      });
      inputs[0].id = id;
      for (const input of inputs) {
        input.addEventListener('change', () => set(inputs.map((x) => Math.round(Number(x.value) || 0))));
      }
      break;
    }
    case 'flags': {
      control = document.createElement('span');
      const flags = value || [];
      const inputs = [];
      for (let i = 0; i < def.count; i++) {
        const input = document.createElement('input');
        input.type = 'checkbox';
        input.checked = Boolean(flags[i]);
        input.setAttribute('aria-label', def.label + ' ' + (i + 1));
        control.append(input);
        inputs.push(input);
      }
      inputs[0].id = id;
      for (const input of inputs) input.addEventListener('change', () => set(inputs.map((x) => x.checked)));
      break;
    }
    case 'lines': {
      control = document.createElement('span');
      const lines = value || [];
      const inputs = [];
      for (let i = 0; i < def.count; i++) {
        const input = document.createElement('input');
        input.type = 'text';
        input.value = lines[i] ?? '';
        input.setAttribute('aria-label', def.label + ' ' + (i + 1));
        control.append(input);
        inputs.push(input);
      }
      inputs[0].id = id;
      for (const input of inputs) input.addEventListener('change', () => set(inputs.map((x) => x.value)));
      break;
    }
    default:
      throw new Error('no control for ' + def.type);
  }
  if (!control.id && def.type !== 'pair' && def.type !== 'lines' && def.type !== 'flags') control.id = id;
  row.append(control);
  row.append(...problemLines(problemsOf(path + '.' + def.key)));
  return row;
}

// Rows for each def of a table at path, edited in place.
function tableRows(defs, getTable, path, { preview = false, inherit = () => undefined } = {}) {
  return defs.map((def) =>
    fieldRow(def, getTable(), path, (v) => change((m) => {
      const table = getTable(m, true);
      if (v === undefined) delete table[def.key];
      else table[def.key] = v;
    }, { preview }), inherit(def)));
}

function button(label, onClick, title) {
  const b = document.createElement('button');
  b.textContent = label;
  if (title) b.title = title;
  b.addEventListener('click', onClick);
  return b;
}

// --- rendering --------------------------------------------------------------

function render() {
  renderStrip();
  renderFields();
  renderProblems();
  $('undo').disabled = state.undo.length === 0;
  $('redo').disabled = state.redo.length === 0;
  $('build-windows').disabled = !state.windows;
  $('build-windows').title = state.windows ? '' : 'no Windows engine: build it with ./build.sh win32';
  $('save').textContent = dirty() ? 'Save*' : 'Save';
}

function renderStrip() {
  const list = state.manifest.background || [];
  const key = JSON.stringify([list.map((p) => p.picture), state.selected, state.problems.filter((p) => p.field.startsWith('background'))]);
  if (key === state.stripKey) return;
  state.stripKey = key;
  const strip = $('strip');
  const focused = document.activeElement && document.activeElement.parentElement === strip
    ? Number(document.activeElement.dataset.index) : -1;
  strip.replaceChildren();
  list.forEach((p, i) => {
    const li = document.createElement('li');
    li.draggable = true;
    li.tabIndex = 0;
    li.dataset.index = i;
    li.setAttribute('aria-label', `picture ${i + 1}: ${p.picture}`);
    if (i === state.selected) li.classList.add('selected');
    const img = document.createElement('img');
    img.loading = 'lazy';
    img.decoding = 'async';
    img.alt = '';
    // The picture's place in the strip is what is dragged, never the
    // thumbnail itself (an image still loading started no drag at all).
    img.draggable = false;
    // Only the folder's files have thumbnails; a missing one has its problem.
    if (state.files.includes(p.picture)) img.src = '/api/thumb?file=' + encodeURIComponent(p.picture);
    // A picture that cannot be read says so in its problem, not on the console.
    img.addEventListener('error', () => img.removeAttribute('src'), { once: true });
    const name = document.createElement('div');
    name.className = 'name';
    name.textContent = `${i + 1}. ${p.picture}`;
    const remove = button('×', (e) => { e.stopPropagation(); removePicture(i); }, 'Remove from the show (the file stays)');
    remove.className = 'remove';
    li.append(img, name, remove);
    const problems = problemsUnder(`background[${i}]`);
    if (problems.length) li.classList.add('has-problem');
    li.append(...problemLines(problems));
    li.addEventListener('click', () => select(i));
    strip.append(li);
  });
  if (focused >= 0 && strip.children[focused]) strip.children[focused].focus();
}

function select(i) {
  if (i === state.selected) return;
  state.selected = i;
  render();
}

function removePicture(i) {
  change((m) => { m.background.splice(i, 1); });
}

function section(id, ...children) {
  $(id).replaceChildren(...children.flat());
}

function renderFields() {
  const list = state.manifest.background || [];
  const i = state.selected;
  const show = state.manifest.show || {};
  const inheritShow = (def) => (def.inherit === 'show' ? show[def.key] : undefined);
  if (list[i]) {
    const getPicture = (m = state.manifest) => m.background[i];
    section('picture-fields',
      heading(`Picture ${i + 1}: ${list[i].picture}`),
      fieldRow({ key: 'picture', label: 'Picture file', type: 'file', kind: 'picture' }, list[i], `background[${i}]`,
        (v) => change((m) => { m.background[i].picture = v; }, { preview: true })),
      tableRows(PICTURE_FIELDS, getPicture, `background[${i}]`, { preview: true, inherit: inheritShow }),
      effectGallery(i));
  } else {
    section('picture-fields', heading('No picture: add some with "Add…" or by dropping them.'));
  }
  // All pictures: a value from the selected picture, applied to every one.
  section('all-fields', PICTURE_FIELDS.map((def) => {
    const holder = { ...(list[i] || {}) };
    const row = fieldRow(def, holder, 'all', (v) => { if (v === undefined) delete holder[def.key]; else holder[def.key] = v; }, inheritShow(def));
    const apply = button('Apply to all', () => change((m) => {
      for (const p of m.background || []) {
        if (holder[def.key] === undefined) delete p[def.key];
        else p[def.key] = clone(holder[def.key]);
      }
    }, { preview: true }));
    apply.className = 'apply';
    row.append(apply);
    return row;
  }));
  section('show-fields', tableRows(SHOW_FIELDS, (m = state.manifest, make) => (make ? (m.show ||= {}) : m.show), 'show'));
  renderStartup();
  renderMusic();
  section('dialog-fields', problemLines(problemsOf('config')),
    tableRows(CONFIG_FIELDS, (m = state.manifest, make) => (make ? (m.config ||= {}) : m.config), 'config'));
  renderVideo();
  renderLogos();
}

// Every effect by name; pointing at one (or focusing it) plays it small on
// this picture, a click takes it.
let galleryPlayer;
function effectGallery(i) {
  const box = document.createElement('details');
  box.id = 'effect-gallery';
  box.open = state.galleryOpen || false;
  box.addEventListener('toggle', () => { state.galleryOpen = box.open; });
  const summary = document.createElement('summary');
  summary.textContent = 'Effects, played on this picture';
  if (!galleryPlayer) {
    const canvas = document.createElement('canvas');
    canvas.id = 'gallery-preview';
    canvas.width = 320;
    canvas.height = 180;
    galleryPlayer = new Player(canvas);
  }
  const canvas = galleryPlayer.canvas;
  const list = document.createElement('div');
  list.className = 'effects';
  for (const name of state.effects) {
    const b = button(name, () => change((m) => { m.background[i].effect = name; }, { preview: true }));
    b.className = 'effect';
    const play = () => {
      const p = pictures()[i];
      const transition = p.transition_time ?? (state.manifest.show || {}).transition_time ?? 1500;
      galleryPlayer.play(i, '320x180', 'true', Math.min(transition + 600, 4000), true, name);
    };
    b.addEventListener('mouseenter', play);
    b.addEventListener('focus', play);
    list.append(b);
  }
  box.append(summary, canvas, list);
  return box;
}

function heading(textContent) {
  const h = document.createElement('div');
  h.className = 'hint';
  h.textContent = textContent;
  return h;
}

function renderStartup() {
  const on = Boolean(state.manifest.startup);
  const toggle = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.checked = on;
  box.id = 'startup-on';
  box.addEventListener('change', () => change((m) => {
    if (box.checked) m.startup = { picture: (m.background && m.background[0] && m.background[0].picture) || state.files.find(isPicture), display_time: 3000 };
    else delete m.startup;
  }));
  toggle.append(box, ' Show a start-up picture');
  section('startup-fields', toggle, problemLines(problemsOf('startup')),
    on ? tableRows(STARTUP_FIELDS, (m = state.manifest) => m.startup, 'startup') : []);
}

function describeProbe(probe) {
  const line = document.createElement('div');
  line.className = 'probe';
  if (!probe) { line.textContent = 'not checked yet'; return line; }
  if (!probe.playable) { line.textContent = 'cannot be played: ' + probe.reason; line.classList.add('problem'); return line; }
  const seconds = (probe.durationMs / 1000).toFixed(1);
  line.textContent = `${probe.container} (${probe.codec}), ${seconds} s; ` +
    (probe.windowsNote ? probe.windowsNote : 'plays on every Windows');
  if (probe.windowsNote) line.classList.add('windows');
  return line;
}

function renderMusic() {
  const tracks = state.manifest.track || [];
  const items = tracks.map((t, n) => {
    const item = document.createElement('div');
    item.className = 'item';
    item.dataset.field = `track[${n}]`;
    const tools = document.createElement('div');
    tools.className = 'tools';
    tools.append(
      button('↑', () => change((m) => { const [x] = m.track.splice(n, 1); m.track.splice(n - 1, 0, x); }), 'Earlier'),
      button('↓', () => change((m) => { const [x] = m.track.splice(n, 1); m.track.splice(n + 1, 0, x); }), 'Later'),
      button('Remove', () => change((m) => { m.track.splice(n, 1); if (!m.track.length) delete m.track; })));
    if (n === 0) tools.children[0].disabled = true;
    if (n === tracks.length - 1) tools.children[1].disabled = true;
    item.append(heading(`Track ${n + 1}`), tools,
      ...tableRows(TRACK_FIELDS, (m = state.manifest) => m.track[n], `track[${n}]`),
      describeProbe(state.tracks[n]), ...problemLines(problemsOf(`track[${n}]`)));
    return item;
  });
  const add = document.createElement('select');
  add.id = 'add-track';
  add.setAttribute('aria-label', 'Add a track');
  for (const f of [''].concat(state.files.filter(isMusic))) {
    const o = document.createElement('option');
    o.value = f;
    o.textContent = f || 'Add a track…';
    add.append(o);
  }
  add.addEventListener('change', () => {
    if (add.value) change((m) => { (m.track ||= []).push({ file: add.value, pause: 0 }); });
  });
  const fit = button('Fit the show to the music', () => {
    const m = clone(state.manifest);
    if (!fitToMusic(m, state.tracks)) return setStatus('the music is unknown or shorter than the transitions');
    change((target) => { target.background = m.background; });
    setStatus('display times fitted to the music');
  }, 'Scale the display times so one pass over the pictures lasts as long as the playlist');
  fit.id = 'fit-music';
  section('music-fields', items, add, fit);
}

function renderVideo() {
  const video = state.manifest.video;
  if (!video) {
    const input = document.createElement('input');
    input.type = 'text';
    input.placeholder = 'clip file in the show folder';
    input.setAttribute('aria-label', 'Clip file');
    const add = button('Add a clip', () => {
      if (input.value) change((m) => { m.video = { file: input.value, size: [320, 240] }; });
    });
    return section('video-fields', input, add);
  }
  section('video-fields', problemLines(problemsOf('video')),
    tableRows(VIDEO_FIELDS, (m = state.manifest) => m.video, 'video', { preview: true }),
    motionView('video', video, 'video'),
    button('Remove the clip', () => change((m) => { delete m.video; })));
}

function renderLogos() {
  const logos = state.manifest.logo || [];
  const items = logos.map((logo, l) => {
    const item = document.createElement('div');
    item.className = 'item';
    item.append(heading(`Logo ${l + 1}`), ...problemLines(problemsOf(`logo[${l}]`)),
      ...tableRows(LOGO_FIELDS, (m = state.manifest) => m.logo[l], `logo[${l}]`, { preview: true }),
      motionView('logo', logo, `logo[${l}]`));
    (logo.frame || []).forEach((frame, f) => {
      item.append(heading(`Frame ${f + 1}`),
        ...tableRows(FRAME_FIELDS, (m = state.manifest) => m.logo[l].frame[f], `logo[${l}].frame[${f}]`, { preview: true }));
    });
    item.append(button('Add a frame', () => change((m) => {
      (m.logo[l].frame ||= []).push({ picture: (m.background && m.background[state.selected] || {}).picture || state.files.find(isPicture) });
    })), button('Remove the logo', () => change((m) => { m.logo.splice(l, 1); if (!m.logo.length) delete m.logo; })));
    return item;
  });
  section('logo-fields', items, button('Add a logo', () => change((m) => {
    (m.logo ||= []).push({ size: [64, 64], motion: 'bounce', frame: [{ picture: state.files.find(isPicture) }] });
  })));
}

// --- motion paths ---------------------------------------------------------------

// The path of a logo's box or the clip's panel over a picture of the show's
// reference screen: the positions are the engine's own, from the server
// (POST /api/motion), one a motion step; the box stands at its first one.
const MOTION_KEYS = ['size', 'path', 'speeds', 'flags', 'motion', 'offset'];
const MOTION_STEPS = 3000;
const motionPaths = new Map();  // request body: the promise of its answer
const SVG = 'http://www.w3.org/2000/svg';

function svgElement(tag, attributes) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  return e;
}

function motionBody(kind, element) {
  const own = {};
  for (const key of MOTION_KEYS) if (element[key] !== undefined) own[key] = element[key];
  const show = {};
  const screen = (state.manifest.show || {}).screen;
  if (screen) show.screen = screen;
  return toToml(kind === 'logo' ? { show, logo: [own] } : { show, video: own });
}

function motionView(kind, element, field) {
  const box = document.createElement('div');
  box.className = 'motion-view';
  box.dataset.field = field + '.motion-path';
  const picture = svgElement('svg', { role: 'img', 'aria-label': 'where it travels on the screen' });
  box.append(picture);
  const body = motionBody(kind, element);
  let answer = motionPaths.get(body);
  if (!answer) {
    answer = api('/api/motion?steps=' + MOTION_STEPS, { method: 'POST', body }).then(async (res) => {
      if (!res.ok) throw new Error(await res.text());
      return res.json();
    });
    motionPaths.set(body, answer);
    answer.catch(() => motionPaths.delete(body));
  }
  // The path at once; the engine's picture of the screen under it once it
  // comes.
  const screen = screenPicture();
  answer.then((path) => {
    drawMotion(picture, path, null);
    screen.then((url) => { if (url) drawMotion(picture, path, url); });
  }, (e) => {
    box.replaceChildren(heading('no motion path: ' + e.message));
  });
  return box;
}

// The show's first picture as the engine shows it on the reference screen
// (POST /api/screen), as an object URL; null when there is none. Made anew
// only when the show's picture settings change.
let screenShown = { key: '', picture: Promise.resolve(null) };
function screenPicture() {
  const m = state.manifest;
  const key = JSON.stringify([m.show, m.config, (m.background || [])[0], state.files]);
  if (key !== screenShown.key) {
    const old = screenShown.picture;
    const body = text();
    const picture = api('/api/screen', { method: 'POST', body }).then(async (res) => (
      res.status === 200 ? URL.createObjectURL(await res.blob()) : null), () => null);
    screenShown = { key, picture };
    old.then((url) => { if (url) setTimeout(() => URL.revokeObjectURL(url), 10000); });
  }
  return screenShown.picture;
}

function drawMotion(picture, path, screen) {
  const [w, h] = path.screen;
  const [bw, bh] = path.box;
  picture.setAttribute('viewBox', `0 0 ${w} ${h}`);
  const parts = [svgElement('rect', { class: 'screen', x: 0, y: 0, width: w, height: h, fill: '#1b1d21' })];
  // The screen: the engine's picture of it; while there is none, the
  // show's first picture fitted as it asks (the full-screen option
  // stretches the fitted picture to the screen), or dark.
  const first = (state.manifest.background || [])[0];
  if (screen) {
    parts.push(svgElement('image', { class: 'engine', href: screen, x: 0, y: 0, width: w, height: h, preserveAspectRatio: 'none' }));
  } else if (first && state.files.includes(first.picture)) {
    const fit = first.fit ?? (state.manifest.show || {}).fit;
    const aspect = first.full_screen ? 'none' : fit === 'cover' ? 'xMidYMid slice' : 'xMidYMid meet';
    parts.push(svgElement('image', {
      href: '/api/thumb?file=' + encodeURIComponent(first.picture), x: 0, y: 0, width: w, height: h,
      preserveAspectRatio: aspect,
    }));
  }
  const points = [];
  for (let i = 0; i + 1 < path.points.length; i += 2) points.push(path.points[i] + ',' + path.points[i + 1]);
  // The positions are the box's top-left corner; the line follows its centre.
  parts.push(svgElement('polyline', {
    class: 'path', points: points.join(' '), transform: `translate(${bw / 2} ${bh / 2})`,
    fill: 'none', stroke: '#ffd34d', 'stroke-width': 2, 'vector-effect': 'non-scaling-stroke',
  }));
  parts.push(svgElement('rect', {
    class: 'box', x: path.start[0], y: path.start[1], width: bw, height: bh,
    fill: 'rgba(42, 98, 201, 0.35)', stroke: '#7aa2ea', 'stroke-width': 2, 'vector-effect': 'non-scaling-stroke',
  }));
  picture.replaceChildren(...parts);
  picture.dataset.points = String(points.length);
}

function renderProblems() {
  const box = $('problems');
  const list = state.problems.map((p) => {
    const line = document.createElement('div');
    line.className = 'problem';
    line.textContent = p.text;
    const m = /^background\[(\d+)\]/.exec(p.field);
    if (m) line.addEventListener('click', () => select(Number(m[1])));
    return line;
  });
  const notes = (state.windows_notes || []).map((n) => heading('for Windows: ' + n));
  box.replaceChildren(heading(state.problems.length ? `${state.problems.length} problem(s):` : 'No problems found.'), ...list, ...notes);
}

// --- the strip: dragging, keys, files -----------------------------------------

function setUpStrip() {
  const strip = $('strip');
  let dragged = -1;
  strip.addEventListener('dragstart', (e) => {
    const li = e.target.closest('li');
    if (!li) return;
    dragged = Number(li.dataset.index);
    e.dataTransfer.effectAllowed = 'move';
    e.dataTransfer.setData('application/x-zembra-picture', String(dragged));
  });
  strip.addEventListener('dragend', () => { dragged = -1; });
  const pane = $('strip-pane');
  pane.addEventListener('dragover', (e) => {
    e.preventDefault();
    if (dragged < 0) pane.classList.add('dropping');
  });
  pane.addEventListener('dragleave', () => pane.classList.remove('dropping'));
  pane.addEventListener('drop', (e) => {
    e.preventDefault();
    pane.classList.remove('dropping');
    const li = e.target.closest && e.target.closest('#strip li');
    if (dragged >= 0) {
      const to = li ? Number(li.dataset.index) : pictures().length - 1;
      const from = dragged;
      dragged = -1;
      move(from, to);
    } else if (e.dataTransfer.files.length) {
      addFiles([...e.dataTransfer.files]);
    }
  });
  strip.addEventListener('keydown', (e) => {
    const li = e.target.closest('li');
    if (!li) return;
    const i = Number(li.dataset.index);
    const earlier = e.key === 'ArrowLeft' || e.key === 'ArrowUp';
    const later = e.key === 'ArrowRight' || e.key === 'ArrowDown';
    if ((earlier || later) && e.altKey) {
      e.preventDefault();
      move(i, earlier ? i - 1 : i + 1);
    } else if (earlier || later) {
      e.preventDefault();
      const to = Math.max(0, Math.min(pictures().length - 1, earlier ? i - 1 : i + 1));
      select(to);
      strip.children[to].focus();
    } else if (e.key === 'Delete') {
      e.preventDefault();
      removePicture(i);
    }
  });
  $('add-files').addEventListener('change', (e) => { addFiles([...e.target.files]); e.target.value = ''; });
}

async function addFiles(files) {
  const added = [];
  for (const file of files) {
    if (!isPicture(file.name) && !isMusic(file.name)) { setStatus(file.name + ': not a picture or music file'); continue; }
    setStatus('copying ' + file.name + '…');
    const res = await api('/api/upload?name=' + encodeURIComponent(file.name), { method: 'POST', body: file });
    if (!res.ok) { setStatus(file.name + ': ' + (await res.text())); continue; }
    const { name } = await res.json();
    if (!state.files.includes(name)) state.files.push(name);
    added.push(name);
  }
  if (!added.length) return;
  change((m) => {
    const list = (m.background ||= []);
    const model = list[state.selected] || {};
    for (const name of added) {
      if (isPicture(name)) {
        const p = { ...clone(model), picture: name };
        if (!model.picture) Object.assign(p, { display_time: 5000, effect: 'PushLeft', full_screen: true });
        list.push(p);
      } else {
        (m.track ||= []).push({ file: name, pause: 2000 });
      }
    }
  });
  setStatus(`added ${added.length} file(s)`);
}

// --- the preview --------------------------------------------------------------

// Plays a preview of the engine's frames at their own pace (one each 25 ms)
// on the canvas: frames are fetched ahead, a few at a time, and shown when
// their time comes; a frame that is late holds the clock (counted).
class Player {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.run = 0;
  }

  // previous: an effect's preview, from the picture before it.
  async play(from, size, colors, lengthMs, previous = false, effect = '') {
    const run = ++this.run;
    const requested = performance.now();
    const q = new URLSearchParams({ from, size, colors, length: lengthMs, previous: previous ? 1 : 0 });
    if (effect) q.set('effect', effect);
    const { ok, body } = await apiJson('/api/preview?' + q, { method: 'POST', body: text() });
    if (run !== this.run) return;
    if (!ok) { $('preview-info').textContent = body.error || 'no preview'; return; }
    const [w, h] = size.split('x').map(Number);
    this.canvas.width = w;
    this.canvas.height = h;
    const stat = { size, frames: 0, late: 0, firstFrameMs: -1, from, effect, player: this.canvas.id };
    window.studio.stats.previews.push(stat);
    const frames = new Map();
    let next = 0;
    let inFlight = 0;
    let ended = body.frames;
    const fetchMore = () => {
      while (run === this.run && inFlight < 6 && next < ended && next < shown + 40) {
        const n = next++;
        inFlight++;
        api(`/api/preview/frame?id=${body.id}&n=${n}`).then(async (res) => {
          inFlight--;
          if (res.status === 204) { ended = Math.min(ended, n); return; }
          if (!res.ok) return;
          const bitmap = await createImageBitmap(await res.blob());
          if (run === this.run) frames.set(n, bitmap); else bitmap.close();
          fetchMore();
        }, () => { inFlight--; });
      }
    };
    let shown = 0;
    let clock = -1;
    fetchMore();
    const tick = (now) => {
      if (run !== this.run) return;
      if (shown >= ended) { $('preview-info').textContent = `${stat.frames} frames, ${stat.late} late`; return; }
      const frame = frames.get(shown);
      if (frame) {
        if (clock < 0) {
          clock = now;
          stat.firstFrameMs = Math.round(now - requested);
        }
        if (now >= clock + shown * body.frameMs) {
          this.context.drawImage(frame, 0, 0);
          if (window.studio.keep === shown && this.canvas.id === 'preview') keep(this.context, w, h);
          frame.close();
          frames.delete(shown);
          stat.frames++;
          shown++;
          fetchMore();
        }
      } else if (clock >= 0 && now > clock + shown * body.frameMs + body.frameMs) {
        // Not here in time: the clock waits for it.
        stat.late++;
        clock += now - (clock + shown * body.frameMs);
      }
      $('preview-info').textContent = `${size}: ${(shown * body.frameMs / 1000).toFixed(2)} s`;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  stop() {
    this.run++;
  }
}

// For the tests: the pixels of the frame window.studio.keep names, as
// base64 RGBA.
function keep(context, w, h) {
  const bytes = context.getImageData(0, 0, w, h).data;
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  window.studio.kept = btoa(binary);
}

let player;
function previewScreen() {
  const [size, colors] = $('preview-screen').value.split('/');
  return { size, colors };
}

// The transition into picture i on the user's own picture, at 960 x 540.
function previewPicture(i) {
  if (!pictures()[i]) return;
  const p = pictures()[i];
  const transition = p.transition_time ?? (state.manifest.show || {}).transition_time ?? 1500;
  player.play(i, '960x540', 'true', Math.min(transition + 1100, 6100), true);
}

// --- saving, building, exporting ------------------------------------------------

async function save(force = false) {
  const body = text();
  const current = (await apiJson('/api/version')).body.version;
  // Changed on disk or saved from another tab since this page loaded it:
  // said, not written over (the server refuses it too).
  if (!force && current !== state.version) {
    changedOnDisk('The manifest was changed on disk or in another tab; your edits are not saved.');
    return render();
  }
  const version = force ? current : state.version;
  const { ok, status, body: answer } = await apiJson('/api/show?version=' + encodeURIComponent(version), { method: 'PUT', body });
  if (ok) {
    state.version = answer.version;
    state.savedText = body;
    $('banner').hidden = true;
    setStatus('saved ' + state.manifestName);
  } else if (status === 409) {
    changedOnDisk('The manifest was changed on disk or in another tab; your edits are not saved.');
  } else {
    setStatus('not saved: ' + answer.error);
  }
  render();
}

function changedOnDisk(message) {
  const banner = $('banner');
  banner.replaceChildren(document.createTextNode(message),
    button('Load it (my edits are lost)', () => load()),
    button('Save mine over it', () => save(true)));
  banner.hidden = false;
}

async function build(target) {
  setStatus('building for ' + target + '…');
  const res = await api('/api/build?target=' + target, { method: 'POST', body: text() });
  if (!res.ok) {
    let why = res.statusText;
    try { why = (await res.json()).error; } catch { /* the status says it */ }
    return setStatus('not built: ' + why);
  }
  download(await res.blob(), fileName(res, 'show.scr'));
  setStatus('built for ' + target);
}

let exportId = null;
async function startExport() {
  const seconds = Math.max(1, Number($('export-length').value) || 30);
  const q = new URLSearchParams({ size: $('export-size').value, until: Math.round(seconds * 1000) });
  const { ok, body } = await apiJson('/api/export?' + q, { method: 'POST', body: text() });
  if (!ok) return setStatus('no export: ' + body.error);
  exportId = body.id;
  $('export-start').disabled = true;
  $('export-cancel').disabled = false;
  $('export-progress').value = 0;
  const poll = async () => {
    if (exportId !== body.id) return;
    const { body: s } = await apiJson('/api/export/status?id=' + body.id);
    $('export-progress').value = Math.round((1000 * s.doneMs) / Math.max(1, s.totalMs));
    $('export-left').textContent = s.state === 'running'
      ? (s.secondsLeft >= 0 ? `${Math.floor(s.secondsLeft / 60)}:${String(s.secondsLeft % 60).padStart(2, '0')} left` : 'starting…')
      : s.state;
    if (s.state === 'running') return setTimeout(poll, 200);
    $('export-start').disabled = false;
    $('export-cancel').disabled = true;
    exportId = null;
    if (s.state === 'done') {
      const res = await api('/api/export/file?id=' + body.id);
      if (res.ok) download(await res.blob(), fileName(res, 'show.mp4'));
      setStatus('video exported');
    } else if (s.state === 'failed') {
      setStatus('the export failed: ' + s.error);
    }
  };
  poll();
}

async function cancelExport() {
  if (!exportId) return;
  await api('/api/export/cancel?id=' + exportId, { method: 'POST' });
}

// --- loading ----------------------------------------------------------------

// Started without a show: the folder is chosen here, under the home folder.
async function choose(path) {
  const { ok, body } = await apiJson('/api/folders?path=' + encodeURIComponent(path));
  const banner = $('banner');
  if (!ok) { setStatus('cannot list ' + path); return; }
  const list = document.createElement('div');
  list.id = 'folders';
  if (path) {
    list.append(button('↑ up', () => choose(path.split('/').slice(0, -1).join('/'))));
  }
  for (const name of body.folders) {
    const b = button(name + '/', () => choose(path ? path + '/' + name : name));
    b.className = 'folder';
    list.append(b);
  }
  const open = button(`Open ${body.root}${path} (${body.pictures} pictures)`, async () => {
    const answer = await apiJson('/api/open?path=' + encodeURIComponent(path), { method: 'POST' });
    if (!answer.ok) return setStatus(answer.body.error || 'cannot open it');
    await load();
    setTimeout(watchDisk, 2000);
  });
  open.id = 'open-folder';
  open.disabled = body.pictures === 0;
  banner.replaceChildren(document.createTextNode('Choose the folder of the show\'s photos:'), list, open);
  banner.hidden = false;
}

async function load() {
  const { ok, body } = await apiJson('/api/show');
  if (!ok) { setStatus('cannot load the show'); return; }
  if (body.choose) { state.choosing = true; await choose(''); return; }
  state.choosing = false;
  state.manifest = body.manifest || {};
  state.version = body.version;
  state.files = body.files;
  state.effects = body.effects;
  state.windows = body.windows;
  state.manifestName = body.manifestName;
  state.savedText = body.saved ? toToml(state.manifest) : null;
  state.diskVersion = body.version;
  state.undo = [];
  state.redo = [];
  state.stripKey = '';
  $('show-name').textContent = body.folder + body.manifestName + (body.saved ? '' : ' (not saved yet)');
  $('banner').hidden = true;
  if (body.error) changedOnDisk('The manifest cannot be read: ' + body.error);
  render();
  scheduleProblems();
}

// The file on disk changed: taken when the page has no edits, otherwise
// said.
async function watchDisk() {
  const { ok, body } = await apiJson('/api/version');
  if (ok && body.version !== state.version && body.version !== state.diskVersion) {
    state.diskVersion = body.version;
    if (!dirty() && state.savedText !== null) {
      await load();
      setStatus('reloaded: the manifest changed on disk');
    } else {
      changedOnDisk('The manifest changed on disk (or was saved in another tab).');
    }
  }
  setTimeout(watchDisk, 2000);
}

function setUp() {
  player = new Player($('preview'));
  for (const [label, size, colors] of PREVIEW_SCREENS) {
    const o = document.createElement('option');
    o.value = size + '/' + colors;
    o.textContent = label;
    $('preview-screen').append(o);
  }
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('save').addEventListener('click', () => save());
  $('build-linux').addEventListener('click', () => build('linux'));
  $('build-windows').addEventListener('click', () => build('windows'));
  $('play').addEventListener('click', () => {
    const { size, colors } = previewScreen();
    player.play(state.selected, size, colors, 60000);
  });
  $('stop').addEventListener('click', () => player.stop());
  $('export-start').addEventListener('click', startExport);
  $('export-cancel').addEventListener('click', cancelExport);
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    if (e.key === 'z' && !e.shiftKey) { e.preventDefault(); undo(); }
    else if (e.key === 'y' || (e.key === 'z' && e.shiftKey)) { e.preventDefault(); redo(); }
    else if (e.key === 's') { e.preventDefault(); save(); }
  });
  window.addEventListener('beforeunload', (e) => { if (dirty()) e.preventDefault(); });
  setUpStrip();
  load().then(() => {
    window.studio.ready = true;
    if (!state.choosing) setTimeout(watchDisk, 2000);
  });
}

setUp();
