// Zembra Studio's speed in Debian's chromium (playwright-core):
//
//   1. a folder of 300 photos: the page usable (the strip drawn, the
//      thumbnails in view shown) after opening;
//   2. a changed transition time: the first frame of its preview at
//      960 x 540, after the change;
//   3. the show's preview at real speed (a frame every 25 ms) at each screen
//      size: frames shown a second, and frames that came late.
//
// Baselines from the same run: zembra-render writing the same frames on
// its own (what the preview waits for), and the whole strip's thumbnails.
//
//   node bench/studio_bench.mjs BUILD_DIR [PHOTOS]
// (bench/studio_bench.sh runs it with the modules the browser tests use.)

import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const build = path.resolve(process.argv[2] || 'build');
const count = Number(process.argv[3] || 300);
const require = createRequire(path.join(build, 'tests', 'browser', 'node_modules', 'x.js'));
const { chromium } = require('playwright-core');
const pack = path.join(build, 'tools', 'zembra-pack');
const render = path.join(build, 'tools', 'zembra-render');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zembra-studio-bench-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
// Photos of 12 megapixels and more at camera sizes, each different.
execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=4000x3000:rate=1', '-frames:v', String(count),
  '-q:v', '4', path.join(dir, 'photo-%03d.jpg')]);
const bytes = fs.readdirSync(dir).reduce((n, f) => n + fs.statSync(path.join(dir, f)).size, 0);
console.log(`${count} photos of 4000 x 3000, ${(bytes / 1e6).toFixed(0)} MB`);

const child = spawn(pack, ['studio', dir, '--no-browser'], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve) => {
  let out = '';
  child.stdout.on('data', (d) => {
    out += d;
    const m = /(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})/.exec(out);
    if (m) resolve(m[1]);
  });
});
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });

// 1. Usable: the strip is drawn and every thumbnail in view is shown.
const opened = Date.now();
await page.goto(address);
await page.waitForFunction(() => window.studio && window.studio.ready && document.querySelectorAll('#strip li').length > 0);
const stripMs = Date.now() - opened;
await page.waitForFunction(() => {
  const pane = document.querySelector('#strip-pane').getBoundingClientRect();
  const inView = [...document.querySelectorAll('#strip img')].filter((img) => {
    const r = img.getBoundingClientRect();
    return r.bottom > pane.top && r.top < pane.bottom;
  });
  return inView.length > 0 && inView.every((img) => img.complete && img.naturalWidth > 0);
}, null, { timeout: 60000, polling: 10 });
const usableMs = Date.now() - opened;
const visible = await page.evaluate(() => [...document.querySelectorAll('#strip img')].filter((i) => i.complete && i.naturalWidth > 0).length);
// Baseline: every thumbnail of the strip (scrolled through).
const allStart = Date.now();
await page.evaluate(async () => {
  const pane = document.querySelector('#strip-pane');
  for (let y = 0; y < pane.scrollHeight; y += pane.clientHeight) { pane.scrollTop = y; await new Promise((r) => setTimeout(r, 30)); }
});
await page.waitForFunction(() => [...document.querySelectorAll('#strip img')].every((i) => i.complete && i.naturalWidth > 0),
  null, { timeout: 300000, polling: 50 });
const allMs = Date.now() - allStart + usableMs;
await page.evaluate(() => { document.querySelector('#strip-pane').scrollTop = 0; });
console.log(`usable (strip drawn, ${visible} thumbnails in view shown): ${usableMs} ms (goal 2000); strip drawn ${stripMs} ms;` +
  ` every thumbnail of the ${count}: ${allMs} ms`);

// 2. A changed transition time: the first frame of its preview.
await page.locator('#strip li').nth(5).click();
const firsts = [];
for (const time of [1200, 1300, 1400, 1500, 1600, 1700, 1800]) {
  const before = await page.evaluate(() => window.studio.stats.previews.length);
  await page.fill('[data-field="background[5].transition_time"] input', String(time));
  await page.press('[data-field="background[5].transition_time"] input', 'Enter');
  await page.waitForFunction((n) => window.studio.stats.previews.length > n && window.studio.stats.previews.at(-1).firstFrameMs >= 0,
    before, { timeout: 30000, polling: 5 });
  firsts.push(await page.evaluate(() => window.studio.stats.previews.at(-1).firstFrameMs));
}
// Baseline: zembra-render alone, from its start to its first frame.
const scr = path.join(dir, 'bench.scr');
execFileSync(pack, ['build', dir, '-o', scr]);
const renderStart = process.hrtime.bigint();
execFileSync(render, ['show', scr, '--size', '960x540', '--at', '0', '--out', path.join(dir, 'frames'), '--quiet']);
const renderMs = Number(process.hrtime.bigint() - renderStart) / 1e6;
console.log(`changed transition: first preview frame at 960x540 after ${median(firsts)} ms (median of ${firsts.length};` +
  ` ${Math.min(...firsts)}-${Math.max(...firsts)}; goal 300); zembra-render alone to its first frame: ${renderMs.toFixed(0)} ms`);

// 3. The show's preview at real speed at every size of the list.
const screens = await page.$$eval('#preview-screen option', (os) => os.map((o) => [o.value, o.textContent]));
for (const [value, label] of screens) {
  await page.selectOption('#preview-screen', value);
  const before = await page.evaluate(() => window.studio.stats.previews.length);
  const start = Date.now();
  await page.click('#play');
  await page.waitForFunction((n) => window.studio.stats.previews.length > n && window.studio.stats.previews.at(-1).frames >= 400,
    before, { timeout: 120000, polling: 50 });
  const stat = await page.evaluate(() => ({ ...window.studio.stats.previews.at(-1) }));
  await page.click('#stop');
  const seconds = (Date.now() - start - stat.firstFrameMs) / 1000;
  // Baseline: zembra-render writing the same 400 frames as PNG files.
  const [size, colors] = value.split('/');
  const t0 = process.hrtime.bigint();
  execFileSync(render, ['show', scr, '--size', size, '--colors', colors, '--every', '25', '--until', '9975', '--out',
    path.join(dir, 'frames-' + size), '--quiet']);
  const renderFps = 400 / (Number(process.hrtime.bigint() - t0) / 1e9);
  console.log(`preview ${label}: ${(stat.frames / seconds).toFixed(1)} frames/s shown over 10 s (goal 40), ` +
    `${stat.late} late, first frame ${stat.firstFrameMs} ms; zembra-render alone: ${renderFps.toFixed(0)} frames/s`);
}

await browser.close();
child.kill('SIGINT');
await new Promise((r) => child.once('exit', r));
