// The show's manifest as the page edits it: the object the server reads
// from the TOML file, written back as TOML, and the fields the page shows
// for it. The fields are rows of tables: a key added to the manifest is one
// more row here.

// Fields of one background picture ([[background]]); "show" rows are also
// the defaults of [show] that every picture takes when it has none.
export const PICTURE_FIELDS = [
  { key: 'effect', label: 'Effect', type: 'effect', fallback: 'ShowAtOnce' },
  { key: 'display_time', label: 'Display time (ms)', type: 'int', min: 0, max: 2147483647, fallback: 5000 },
  { key: 'transition_time', label: 'Transition time (ms)', type: 'int', min: 0, max: 65535, inherit: 'show' },
  { key: 'fit', label: 'Fit', type: 'select', options: ['', 'contain', 'cover'], inherit: 'show' },
  { key: 'color', label: 'Colour around it', type: 'color', fallback: [0, 0, 0] },
  { key: 'offset', label: 'Offset (2-pixel units)', type: 'pair', fallback: [0, 0] },
  { key: 'full_screen', label: 'Full screen', type: 'bool', fallback: false },
  { key: 'tiled', label: 'Tiled', type: 'bool', fallback: false },
  { key: 'block', label: 'Block size (block effects)', type: 'pair', fallback: [32, 32] },
  { key: 'easing', label: 'Easing (blended effects)', type: 'select', options: ['', 'ease', 'linear', 'ease-in', 'ease-out'], inherit: 'show' },
  { key: 'pan_zoom', label: 'Pan and zoom', type: 'select', options: ['', 'auto', 'none'], inherit: 'show' },
  { key: 'fill', label: 'Around a contained picture', type: 'select', options: ['', 'color', 'blur'], inherit: 'show' },
  { key: 'caption', label: 'Caption ({date}, {place}, {title}, ...)', type: 'text', inherit: 'show' },
];

// [show]: the whole show.
export const SHOW_FIELDS = [
  { key: 'fit', label: 'Fit (every picture)', type: 'select', options: ['', 'contain', 'cover'] },
  { key: 'transition_time', label: 'Transition time (ms, every picture)', type: 'int', min: 0, max: 65535 },
  { key: 'order', label: 'Order', type: 'select', options: ['', 'sequential', 'shuffle'] },
  { key: 'easing', label: 'Easing (every picture)', type: 'select', options: ['', 'ease', 'linear', 'ease-in', 'ease-out'] },
  { key: 'pan_zoom', label: 'Pan and zoom (every picture)', type: 'select', options: ['', 'auto', 'none'] },
  { key: 'pan_zoom_speed', label: 'Pan and zoom speed (% of the screen a second)', type: 'int', min: 1, max: 100 },
  { key: 'fill', label: 'Around contained pictures', type: 'select', options: ['', 'color', 'blur'] },
  { key: 'caption', label: 'Caption (every picture)', type: 'text' },
  { key: 'monitors', label: 'Monitors', type: 'select', options: ['', 'primary', 'mirror', 'each', 'span'] },
  { key: 'scale', label: 'Clip and logos sized for', type: 'select', options: ['', 'pixels', 'screen'] },
  { key: 'length', label: 'Length (music: the pictures last as long as the playlist)', type: 'select', options: ['', 'music'] },
  { key: 'screen', label: 'Reference screen', type: 'pair', fallback: [1920, 1080] },
  { key: 'quality', label: 'Better decoding on 256 colours', type: 'bool', fallback: false },
  { key: 'jpeg_quality', label: 'JPEG quality of converted pictures', type: 'int', min: 1, max: 100, fallback: 92 },
  { key: 'show_general', label: 'Dialog opens on its general page', type: 'bool', fallback: false },
  { key: 'allow_bg_full_screen', label: 'Dialog offers full-screen backgrounds', type: 'bool', fallback: true },
];

export const STARTUP_FIELDS = [
  { key: 'picture', label: 'Picture', type: 'file', kind: 'picture' },
  { key: 'display_time', label: 'Display time (ms)', type: 'int', min: 0, max: 2147483647, fallback: 3000 },
  { key: 'fit', label: 'Fit', type: 'select', options: ['', 'contain', 'cover'] },
];

export const CONFIG_FIELDS = [
  { key: 'picture', label: 'Dialog picture', type: 'file', kind: 'picture' },
  { key: 'fit', label: 'Fit', type: 'select', options: ['', 'cover'] },
  { key: 'text_under_picture', label: 'Text under the picture', type: 'text' },
  { key: 'texts', label: 'Information lines', type: 'lines', count: 4 },
];

export const TRACK_FIELDS = [
  { key: 'file', label: 'File', type: 'file', kind: 'music' },
  { key: 'pause', label: 'Pause after it (ms, whole seconds)', type: 'int', min: 0, max: 65000, step: 1000, fallback: 0 },
];

export const MOTIONS = ['none', 'bounce', 'orbit', 'ball', 'lissajous', 'sweep', 'glide'];

// The motion's numbers after its path, as the clip and every logo take them.
const MOTION_FIELDS = [
  { key: 'speeds', label: 'Motion speeds (steps, turns, hops, frequencies: by motion)', type: 'pair', count: 3, fallback: [1, 1, 0] },
  { key: 'flags', label: 'Motion flags (spiral, left to right or forward; rebound; horizontal)', type: 'flags', count: 3, fallback: [false, false, false] },
  { key: 'step_interval', label: 'Motion step (ms)', type: 'int', min: 1, max: 65535, fallback: 25 },
];

export const VIDEO_FIELDS = [
  { key: 'file', label: 'Clip', type: 'file', kind: 'any' },
  { key: 'size', label: 'Panel size', type: 'pair', fallback: [320, 240] },
  { key: 'offset', label: 'Offset from the centre', type: 'pair', fallback: [0, 0] },
  { key: 'motion', label: 'Motion', type: 'select', options: MOTIONS, fallback: 'none' },
  { key: 'path', label: 'Motion path size', type: 'pair', fallback: [0, 0] },
  ...MOTION_FIELDS,
];

export const LOGO_FIELDS = [
  { key: 'size', label: 'Box size', type: 'pair', fallback: [64, 64] },
  { key: 'motion', label: 'Motion', type: 'select', options: MOTIONS, fallback: 'bounce' },
  { key: 'path', label: 'Motion path size', type: 'pair', fallback: [0, 0] },
  ...MOTION_FIELDS,
];

export const FRAME_FIELDS = [
  { key: 'picture', label: 'Frame picture', type: 'file', kind: 'picture' },
  { key: 'mask', label: 'Mask', type: 'file', kind: 'picture', optional: true },
  { key: 'effect', label: 'Effect', type: 'effect', fallback: 'ShowAtOnce' },
  { key: 'display_time', label: 'Display time (ms)', type: 'int', min: 0, max: 2147483647, fallback: 1000 },
];

// The picture sizes the preview plays at: [label, size, colours].
export const PREVIEW_SCREENS = [
  ['1920 x 1080', '1920x1080', 'true'],
  ['3840 x 2160', '3840x2160', 'true'],
  ['1280 x 1024', '1280x1024', 'true'],
  ['1080 x 1920 (portrait)', '1080x1920', 'true'],
  ['1024 x 768, 256 colours', '1024x768', '256'],
  ['960 x 540', '960x540', 'true'],
];

const PICTURE_EXT = /\.(jpe?g|png|webp|heic|heif|avif|tiff?|gif|bmp)$/i;
const MUSIC_EXT = /\.(mid|midi|rmi|mp3|wav|ogg|flac|opus|mod|xm|s3m|it)$/i;
export const isPicture = (name) => PICTURE_EXT.test(name);
export const isMusic = (name) => MUSIC_EXT.test(name);

// --- TOML ----------------------------------------------------------------

const ORDER = ['show', 'config', 'startup', 'track', 'background', 'logo', 'video'];

function tomlKey(key) {
  return /^[A-Za-z0-9_-]+$/.test(key) ? key : tomlString(key);
}

function tomlString(text) {
  let out = '"';
  for (const ch of String(text)) {
    const code = ch.codePointAt(0);
    if (ch === '"') out += '\\"';
    else if (ch === '\\') out += '\\\\';
    else if (ch === '\n') out += '\\n';
    else if (ch === '\t') out += '\\t';
    else if (code < 0x20 || code === 0x7f) out += '\\u' + code.toString(16).padStart(4, '0');
    else out += ch;
  }
  return out + '"';
}

function tomlValue(value) {
  if (typeof value === 'string') return tomlString(value);
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  if (typeof value === 'number') return Number.isInteger(value) ? String(value) : String(value);
  if (Array.isArray(value)) return '[' + value.map(tomlValue).join(', ') + ']';
  throw new Error('cannot write ' + typeof value + ' in TOML');
}

const isTable = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isTableArray = (v) => Array.isArray(v) && v.length > 0 && v.every(isTable);

function writeTable(lines, path, table) {
  const keys = Object.keys(table);
  for (const key of keys) {
    const value = table[key];
    if (!isTable(value) && !isTableArray(value)) lines.push(tomlKey(key) + ' = ' + tomlValue(value));
  }
  for (const key of keys) {
    const value = table[key];
    const name = path ? path + '.' + tomlKey(key) : tomlKey(key);
    if (isTable(value)) {
      lines.push('', '[' + name + ']');
      writeTable(lines, name, value);
    } else if (isTableArray(value)) {
      for (const item of value) {
        lines.push('', '[[' + name + ']]');
        writeTable(lines, name, item);
      }
    }
  }
}

// The manifest as TOML text, its tables in the order of a package.
export function toToml(manifest) {
  const lines = ['# Made with Zembra Studio.'];
  const keys = Object.keys(manifest).sort((a, b) => {
    const ia = ORDER.indexOf(a), ib = ORDER.indexOf(b);
    return (ia < 0 ? ORDER.length : ia) - (ib < 0 ? ORDER.length : ib);
  });
  const sorted = {};
  for (const key of keys) sorted[key] = manifest[key];
  writeTable(lines, '', sorted);
  return lines.join('\n') + '\n';
}

// --- the show's length ------------------------------------------------------

// Display times scaled so that one pass over the pictures, transitions
// included, lasts as long as the playlist (tracks and their pauses).
// Returns false when the music is unknown or too short for the transitions.
export function fitToMusic(manifest, trackProbes) {
  const tracks = manifest.track || [];
  const pictures = manifest.background || [];
  if (tracks.length === 0 || pictures.length === 0) return false;
  let music = 0;
  for (let i = 0; i < tracks.length; i++) {
    const probe = trackProbes[i];
    if (!probe || !(probe.durationMs > 0)) return false;
    music += probe.durationMs + (tracks[i].pause || 0);
  }
  const showTransition = (manifest.show && manifest.show.transition_time) || 0;
  let transitions = 0, display = 0;
  for (const p of pictures) {
    transitions += p.transition_time ?? showTransition;
    display += p.display_time ?? 5000;
  }
  const room = music - transitions;
  if (room <= 0 || display <= 0) return false;
  let given = 0;
  pictures.forEach((p, i) => {
    const own = p.display_time ?? 5000;
    // The last picture takes what rounding left, so the pass is exact.
    p.display_time = i === pictures.length - 1 ? room - given : Math.round((own * room) / display);
    given += p.display_time;
  });
  return true;
}
