// Zembra Studio in a real browser: Debian's chromium, driven by
// playwright-core. Each case opens `zembra-pack studio` on a folder of six
// photos and an MP3 made here, and checks what a user sees and gets.
//
//   node studio.test.mjs CASE
//
// Environment: ZEMBRA_BUILD (the build tree), ZEMBRA_BROWSER_MODULES (the
// node_modules folder `npm ci` made), ZEMBRA_WINDOWS_ENGINE (may be absent),
// ZEMBRA_SCREENSHOT (where the screenshot case writes its PNG).
// Exit codes: 0 passed, 1 failed, 77 skipped (said why).

import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';

const require = createRequire(path.join(process.env.ZEMBRA_BROWSER_MODULES, 'x.js'));
const { chromium } = require('playwright-core');

const build = process.env.ZEMBRA_BUILD;
const pack = path.join(build, 'tools', 'zembra-pack');
const render = path.join(build, 'tools', 'zembra-render');
const SKIP = 77;

// Six photos of different sizes and colours (one 4000 x 3000, one portrait,
// one of odd size) and a 12-second MP3.
const folders = [];
process.on('exit', () => { for (const dir of folders) fs.rmSync(dir, { recursive: true, force: true }); });

function makeFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zembra-studio-browser-'));
  folders.push(dir);
  const photos = [
    ['1-harbour.jpg', '4000x3000', 'red-yellow'],
    ['2-field.jpg', '1600x1200', 'green-blue'],
    ['3-tower.jpg', '1200x1600', 'navy-orange'],
    ['4-lake.jpg', '1601x899', 'purple-white'],
    ['5-road.jpg', '1920x1080', 'black-cyan'],
    ['6-hill.jpg', '2048x1536', 'brown-pink'],
  ];
  for (const [name, size, colours] of photos) {
    execFileSync('convert', ['-size', size, 'gradient:' + colours, '-quality', '88', path.join(dir, name)]);
  }
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=12', '-c:a', 'libmp3lame',
    '-b:a', '96k', path.join(dir, 'tune.mp3')]);
  return dir;
}

// Starts the studio on target and returns its address.
function startStudio(target, env = process.env) {
  const args = target ? ['studio', target, '--no-browser'] : ['studio', '--no-browser'];
  const child = spawn(pack, args, { stdio: ['ignore', 'pipe', 'inherit'], env });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})/.exec(out);
      if (m) resolve({ child, address: m[1] });
    });
    child.on('exit', (code) => reject(new Error('zembra-pack studio ended with ' + code + ': ' + out)));
  });
}

// What a failed case must still end.
const running = [];

async function open(target, { width = 1400, height = 900, env } = {}) {
  const studio = await startStudio(target, env);
  running.push(studio.child);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
  running.push(browser);
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width, height } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(studio.address);
  await page.waitForFunction(() => window.studio && window.studio.ready);
  const close = async () => {
    await browser.close();
    studio.child.kill('SIGINT');
    await new Promise((r) => studio.child.once('exit', r));
    assert.deepEqual(errors, [], 'the page wrote errors on the console');
  };
  return { page, close, errors };
}

const stripNames = (page) => page.$$eval('#strip li', (items) => items.map((li) => li.querySelector('.name').textContent));

async function save(page) {
  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#status').textContent.startsWith('saved'));
}

// The red, green and blue bytes of a PNG, through ImageMagick.
const pngRgb = (file) => execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 28 });

// The RGB bytes the preview kept of frame n, once the preview drew it.
async function keptFrame(page, n, start) {
  await page.evaluate((k) => { window.studio.keep = k; window.studio.kept = null; }, n);
  await start();
  const rgba = await page.waitForFunction(() => window.studio.kept, null, { timeout: 30000 })
    .then((h) => h.jsonValue());
  const bytes = Buffer.from(rgba, 'base64');
  const rgb = Buffer.alloc((bytes.length / 4) * 3);
  for (let i = 0, j = 0; i < bytes.length; i += 4, j += 3) {
    rgb[j] = bytes[i]; rgb[j + 1] = bytes[i + 1]; rgb[j + 2] = bytes[i + 2];
  }
  return rgb;
}

function zembraFrame(manifest, dir, sizeText, atMs) {
  const scr = path.join(dir, 'cli.scr');
  execFileSync(pack, ['build', manifest, '-o', scr]);
  const out = path.join(dir, 'frames');
  execFileSync(render, ['show', scr, '--size', sizeText, '--at', String(atMs), '--out', out, '--quiet']);
  return pngRgb(path.join(out, `frame-${String(atMs).padStart(7, '0')}.png`));
}

const cases = {
  // Drag the first picture onto the third, then move it back one place
  // with the keyboard; the saved manifest has the new order.
  async drag_reorder() {
    const dir = makeFolder();
    const { page, close } = await open(dir);
    assert.deepEqual(await stripNames(page), ['1. 1-harbour.jpg', '2. 2-field.jpg', '3. 3-tower.jpg', '4. 4-lake.jpg',
      '5. 5-road.jpg', '6. 6-hill.jpg']);
    await page.locator('#strip li').nth(0).dragTo(page.locator('#strip li').nth(2));
    assert.deepEqual((await stripNames(page)).slice(0, 3), ['1. 2-field.jpg', '2. 3-tower.jpg', '3. 1-harbour.jpg']);
    await page.locator('#strip li').nth(2).focus();
    await page.keyboard.press('Alt+ArrowLeft');
    assert.deepEqual((await stripNames(page)).slice(0, 3), ['1. 2-field.jpg', '2. 1-harbour.jpg', '3. 3-tower.jpg']);
    // Undo takes the keyboard move back.
    await page.click('#undo');
    assert.deepEqual((await stripNames(page)).slice(0, 3), ['1. 2-field.jpg', '2. 3-tower.jpg', '3. 1-harbour.jpg']);
    await page.click('#redo');
    await save(page);
    const saved = fs.readFileSync(path.join(dir, 'show.toml'), 'utf8');
    // Each background's picture, in the order of the [[background]] tables.
    const order = saved.split(/^\[\[background\]\]$/m).slice(1)
      .map((table) => (table.match(/^picture = "([^"]+)"$/m) || [])[1]);
    assert.deepEqual(order, ['2-field.jpg', '1-harbour.jpg', '3-tower.jpg', '4-lake.jpg', '5-road.jpg', '6-hill.jpg']);
    // The strip shows thumbnails.
    await page.waitForFunction(() => [...document.querySelectorAll('#strip img')].every((i) => i.complete && i.naturalWidth > 0));
    await close();
  },

  // A changed effect changes the preview's frames mid-transition, and they
  // are the frames zembra-render makes of the saved manifest.
  async effect_preview() {
    const dir = makeFolder();
    // Still pictures: a picture moving by pan and zoom in the preview starts
    // its line where the preview starts it, not where the whole show does.
    execFileSync(pack, ['new', dir, '--pan-zoom', 'none']);
    const { page, close } = await open(dir);
    // Without the start-up picture picture 1 shows at once and picture 2
    // comes in after its display time; the effect's preview shows picture 1
    // for the first 100 ms instead.
    await page.click('#startup-section summary');
    await page.uncheck('#startup-on');
    await page.locator('#strip li').nth(1).click();
    const effect = page.locator('[data-field="background[1].effect"] select');
    // A folder show cross-fades.
    assert.equal(await effect.inputValue(), 'CrossFade');
    const n = 30;  // 750 ms: 650 ms into the 1500 ms transition
    const before = await keptFrame(page, n, () => effect.selectOption('WipeRight'));
    const after = await keptFrame(page, n, () => effect.selectOption('ClockSweep'));
    assert.notDeepEqual(after, before, 'the preview did not change with the effect');
    await save(page);
    const expected = zembraFrame(path.join(dir, 'show.toml'), dir, '960x540', 5000 - 100 + n * 25);
    assert.equal(after.length, expected.length);
    assert.ok(after.equals(expected), 'the preview differs from zembra-render of the saved manifest');
    const first = await page.evaluate(() => window.studio.stats.previews.at(-1).firstFrameMs);
    console.log(`first preview frame after ${first} ms`);
    // The effect menu plays each effect small on the picture when pointed
    // at, and takes it when clicked.
    await page.click('#effect-gallery summary');
    await page.hover('#effect-gallery .effect >> text=BoxOut');
    await page.waitForFunction(() => window.studio.stats.previews.some((p) => p.player === 'gallery-preview' &&
      p.effect === 'BoxOut' && p.frames > 20), null, { timeout: 30000 });
    await page.click('#effect-gallery .effect >> text=BoxOut');
    assert.equal(await effect.inputValue(), 'BoxOut');
    await close();
  },

  async build_linux() { await buildCase('linux', ['--engine', path.join(build, 'src', 'engine', 'engine')]); },

  async build_windows() {
    const engine = process.env.ZEMBRA_WINDOWS_ENGINE;
    if (!engine || !fs.existsSync(engine)) {
      console.log('SKIPPED: no Windows engine (build it with JOBS=4 ./build.sh win32)');
      process.exit(SKIP);
    }
    await buildCase('windows', ['--engine', 'windows']);
  },

  // Export a short video: the progress bar moves, and the file is an MP4
  // with a picture and a sound stream of the asked length.
  async export_video() {
    const dir = makeFolder();
    const { page, close } = await open(dir);
    await page.selectOption('#export-size', '1280x720');
    await page.fill('#export-length', '20');
    await page.evaluate(() => {
      window.seen = [];
      const bar = document.querySelector('#export-progress');
      const watch = () => { window.seen.push(bar.value); if (window.seen.length < 5000) setTimeout(watch, 20); };
      watch();
    });
    const download = page.waitForEvent('download', { timeout: 120000 });
    await page.click('#export-start');
    const file = path.join(dir, 'out.mp4');
    await (await download).saveAs(file);
    const seen = await page.evaluate(() => window.seen);
    assert.ok(seen.some((v) => v > 0 && v < 1000), 'the progress bar never showed a part done: ' + [...new Set(seen)]);
    assert.equal(await page.locator('#export-progress').evaluate((b) => b.value), 1000);
    const probe = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_name:format=duration', '-of',
      'json', file]).toString();
    const info = JSON.parse(probe);
    assert.deepEqual(info.streams.map((s) => s.codec_name).sort(), ['aac', 'h264']);
    assert.ok(Math.abs(Number(info.format.duration) - 20) < 0.2, 'duration ' + info.format.duration);
    await close();
  },

  // A manifest that names a picture that is not there: the problem shows
  // on that picture in the strip.
  async missing_picture() {
    const dir = makeFolder();
    execFileSync(pack, ['new', dir]);
    const manifest = path.join(dir, 'show.toml');
    fs.writeFileSync(manifest, fs.readFileSync(manifest, 'utf8').replace('"4-lake.jpg"', '"gone.jpg"'));
    const { page, close } = await open(manifest);
    const item = page.locator('#strip li').nth(3);
    await item.locator('.problem').waitFor();
    assert.equal(await item.locator('.problem').textContent(), 'gone.jpg: no such file');
    assert.ok(await item.evaluate((li) => li.classList.contains('has-problem')));
    assert.equal(await page.locator('#strip li .problem').count(), 1);
    // Selected, its picture field says it too.
    await item.click();
    assert.equal(await page.locator('[data-field="background[3].picture"] .problem').textContent(), 'gone.jpg: no such file');
    await close();
  },

  // Started without a folder (as the desktop's menu starts it), the page
  // chooses one under the home folder.
  async choose_folder() {
    const dir = makeFolder();
    const home = path.dirname(dir);
    const { page, close } = await open('', { env: { ...process.env, HOME: home } });
    assert.equal(await page.locator('#strip li').count(), 0);
    await page.locator('#folders button', { hasText: path.basename(dir) + '/' }).click();
    await page.locator('#open-folder', { hasText: '(6 pictures)' }).click();
    await page.waitForFunction(() => document.querySelectorAll('#strip li').length === 6);
    assert.ok(!fs.existsSync(path.join(dir, 'show.toml')));
    await save(page);
    assert.ok(fs.readFileSync(path.join(dir, 'show.toml'), 'utf8').includes('picture = "6-hill.jpg"'));
    await close();
  },

  // Two tabs on one show: the second's Save does not overwrite the first's
  // silently; it says so, and saves over it only when told to.
  async two_tabs() {
    const dir = makeFolder();
    const { page, close } = await open(dir);
    const other = await page.context().newPage();
    const errors = [];
    other.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
    await other.goto(page.url());
    await other.waitForFunction(() => window.studio && window.studio.ready);
    await page.locator('[data-field="background[0].display_time"] input').fill('7000');
    await page.press('[data-field="background[0].display_time"] input', 'Enter');
    await save(page);
    await other.locator('[data-field="background[0].display_time"] input').fill('9000');
    await other.press('[data-field="background[0].display_time"] input', 'Enter');
    await other.click('#save');
    await other.locator('#banner', { hasText: 'changed on disk or in another tab' }).waitFor();
    const manifest = path.join(dir, 'show.toml');
    assert.match(fs.readFileSync(manifest, 'utf8'), /display_time = 7000/);
    await other.locator('#banner button', { hasText: 'Save mine over it' }).click();
    await other.waitForFunction(() => document.querySelector('#status').textContent.startsWith('saved'));
    assert.match(fs.readFileSync(manifest, 'utf8'), /display_time = 9000/);
    // The first tab notices the file changed under it, and as it has no
    // edits of its own, takes it.
    await page.locator('#status', { hasText: 'reloaded' }).waitFor({ timeout: 10000 });
    assert.equal(await page.locator('[data-field="background[0].display_time"] input').inputValue(), '9000');
    assert.deepEqual(errors, []);
    await close();
  },

  // A logo's motion path drawn over the screen at the show's reference
  // size: the points are zembra-render motion's for the same numbers, and
  // they follow the motion the user picks.
  async motion_path() {
    const dir = makeFolder();
    execFileSync(pack, ['new', dir]);
    const manifest = path.join(dir, 'show.toml');
    const [w, h] = [1280, 1024];
    fs.writeFileSync(manifest, fs.readFileSync(manifest, 'utf8').replace('[show]\n', `[show]\nscreen = [${w}, ${h}]\n`) +
      '\n[[logo]]\nsize = [120, 80]\nmotion = "orbit"\npath = [60, 40]\nspeeds = [3, 2, 4]\n' +
      '\n[[logo.frame]]\npicture = "2-field.jpg"\n');
    const { page, close } = await open(manifest);
    await page.click('#logo-section summary');
    const view = page.locator('[data-field="logo[0].motion-path"] svg');
    const drawn = async (before) => {
      await page.waitForFunction(([b]) => {
        const line = document.querySelector('[data-field="logo[0].motion-path"] polyline');
        return line && line.getAttribute('points') && line.getAttribute('points') !== b;
      }, [before]);
      return view.locator('polyline').getAttribute('points');
    };
    // The logo's path size is a share of the reference area, as the engine
    // takes it: a float product, divided, truncated.
    const radius = (side, size, reference) => Math.trunc(Math.fround(Math.fround(side * size) / reference));
    const radii = `${radius(w, 60, 281)},${radius(h, 40, 193)}`;
    const motion = (mode, speeds) => execFileSync(render, ['motion', '--mode', String(mode), '--area', `${w}x${h}`,
      '--object', '120x80', '--radii', radii, '--speeds', speeds, '--flags', '0,0,0', '--line', radii,
      '--steps', '3000']).toString().trim().split('\n').map((l) => l.replace(' ', ',')).join(' ');
    const orbit = await drawn('');
    assert.equal(orbit, motion(2, '3,2,4'), 'the drawn orbit is not the engine\'s');
    assert.equal(await view.getAttribute('viewBox'), `0 0 ${w} ${h}`);
    // The box stands at the first position, over the first picture.
    const [x, y] = orbit.split(' ')[0].split(',');
    assert.deepEqual(await view.locator('rect.box').evaluate((r) => ['x', 'y', 'width', 'height'].map((k) => r.getAttribute(k))),
      [x, y, '120', '80']);
    // The screen is the engine's own picture of the show's first picture.
    assert.match(await view.locator('image.engine').getAttribute('href'), /^blob:/);
    const shown = await view.locator('image.engine').evaluate(async (image) => {
      const img = new Image();
      img.src = image.getAttribute('href');
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      const [r, g, b] = context.getImageData(canvas.width / 2, canvas.height / 2, 1, 1).data;
      return [img.naturalWidth, img.naturalHeight, r + g + b > 200];
    });
    assert.deepEqual(shown, [480, 384, true], 'the screen is not the show\'s first picture');
    // The user picks another motion: the path is drawn anew.
    await page.locator('[data-field="logo[0].motion"] select').selectOption('lissajous');
    const lissajous = await drawn(orbit);
    // The Lissajous figure's frequencies are given in tenths.
    const tenths = (v) => String(Math.fround(Math.fround(v) * Math.fround(0.1)));
    assert.equal(lissajous, motion(4, `${tenths(3)},${tenths(2)},4`), 'the drawn figure is not the engine\'s');
    // And a larger box: the figure keeps within the screen.
    await page.locator('[data-field="logo[0].size"] input').first().fill('300');
    await page.press('[data-field="logo[0].size"] input >> nth=0', 'Enter');
    const wider = await drawn(lissajous);
    assert.notEqual(wider, lissajous);
    assert.equal(await view.locator('rect.box').getAttribute('width'), '300');
    await close();
  },

  // The README's picture of the studio.
  async screenshot() {
    const dir = makeFolder();
    const { page, close } = await open(dir, { width: 1400, height: 860 });
    await page.waitForFunction(() => [...document.querySelectorAll('#strip img')].every((i) => i.complete && i.naturalWidth > 0));
    await page.locator('#strip li').nth(1).click();
    await page.click('#music-section summary');
    await page.evaluate(() => { window.studio.keep = 30; window.studio.kept = null; });
    await page.selectOption('#preview-screen', '960x540/true');
    await page.click('#play');
    await page.waitForFunction(() => window.studio.kept, null, { timeout: 30000 });
    await page.click('#stop');
    await page.waitForFunction(() => document.querySelector('.probe') && !document.querySelector('.probe').textContent.startsWith('not'));
    const out = process.env.ZEMBRA_SCREENSHOT || path.join(dir, 'studio.png');
    await page.screenshot({ path: out });
    console.log('wrote ' + out);
    await close();
  },
};

async function buildCase(target, engineArgs) {
  const dir = makeFolder();
  const { page, close } = await open(dir);
  await page.locator('#strip li').nth(1).click();
  await page.locator('[data-field="background[1].effect"] select').selectOption('BoxIn');
  await save(page);
  const download = page.waitForEvent('download');
  await page.click(target === 'linux' ? '#build-linux' : '#build-windows');
  const file = path.join(dir, 'studio.scr');
  await (await download).saveAs(file);
  const cli = path.join(dir, 'cli.scr');
  execFileSync(pack, ['build', path.join(dir, 'show.toml'), '-o', cli, ...engineArgs]);
  assert.ok(fs.readFileSync(file).equals(fs.readFileSync(cli)), `the studio's ${target} build differs from zembra-pack build`);
  await close();
}

const name = process.argv[2];
if (!cases[name]) {
  console.error('cases: ' + Object.keys(cases).join(' '));
  process.exit(2);
}
try {
  await cases[name]();
} catch (e) {
  console.error(e);
  for (const r of running) {
    if (r.kill) r.kill('SIGINT'); else await r.close().catch(() => {});
  }
  process.exit(1);
}
