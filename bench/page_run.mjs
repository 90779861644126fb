// The page's batch benchmark, run by hand (not in CI): "Convert all voices"
// on the web page over 20 floppy images of 720K (make-demo-disk --full with
// seeds 1 to 20, given as one .zip), against the native build's --all over
// copies of the same images. The page is served on the loopback address and
// driven in headless Chromium (as tests/web/page_test.mjs drives it); its
// time runs from the click to the summary in the page's status, the native
// time is the whole process's, both wall time. Pairs alternate; printed: the
// median of the paired ratios page / native with its spread, and whether it
// is within the goal of 10 times.
//
//   node bench/page_run.mjs BUILD_WEB BUILD      (PAIRS=15, IMAGES=20)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(source, 'web/package.json'));
const { chromium } = require('playwright-core');
const fflate = require('fflate');

const [webBuild, linuxBuild] = process.argv.slice(2, 4).map(p => p && path.resolve(p));
if (!webBuild || !linuxBuild) {
  console.error('usage: node bench/page_run.mjs BUILD_WEB BUILD');
  process.exit(2);
}
const pairs = Number(process.env.PAIRS || 15);
const imageCount = Number(process.env.IMAGES || 20);
const goal = 10;
const hangMs = 600000;
const program = path.join(linuxBuild, 'tx2velkara');
const work = fs.mkdtempSync(path.join(fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir(), 'tx2velkara-page-bench-'));

// The images, once.
const images = {};
for (let n = 1; n <= imageCount; ++n) {
  const name = 'disk' + String(n).padStart(2, '0') + '.img';
  execFileSync(path.join(linuxBuild, 'make-demo-disk'), ['--full', '--seed', String(n), '--image', path.join(work, name)]);
  images[name] = new Uint8Array(fs.readFileSync(path.join(work, name)));
}
const zip = fflate.zipSync(images);

const mimeTypes = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
                    '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const wanted = decodeURIComponent(new URL(request.url, 'http://host').pathname);
  const file = path.join(webBuild, path.normalize(wanted === '/' ? '/index.html' : wanted));
  fs.readFile(file, (error, data) => {
    if (error || !file.startsWith(webBuild)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': mimeTypes[path.extname(file)] || 'application/octet-stream' });
    response.end(data);
  });
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const pageUrl = 'http://127.0.0.1:' + server.address().port + '/';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
                                        args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [] });

function screen(page) {
  return page.$$eval('.xterm-rows > div', rows => rows.map(row => row.textContent.replace(/\u00a0/g, ' ')).join('\n'));
}

async function waitScreen(page, text) {
  const deadline = Date.now() + hangMs;
  while (!(await screen(page)).includes(text)) {
    if (Date.now() > deadline) throw new Error('the page never showed ' + JSON.stringify(text));
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

async function press(page, key) {
  await page.focus('.xterm-helper-textarea');
  if (key.length === 1) await page.keyboard.type(key);
  else await page.keyboard.press(key);
}

// The session that starts when files are given is ended first: Convert all
// is offered while none runs.
async function endSession(page) {
  await waitScreen(page, 'Hit key to exit');
  await press(page, 'k');
  await waitScreen(page, 'Name of Setup File?');
  await press(page, 'Control+C');
  await waitScreen(page, 'Hit any key to return to system');
  const ended = () => page.evaluate(() => document.getElementById('status').textContent.includes('ended'));
  const deadline = Date.now() + hangMs;
  while (!await ended()) {
    if (Date.now() > deadline) throw new Error('the program never ended after the break');
    await press(page, 'x');
    const pressed = Date.now();
    while (Date.now() - pressed < 500 && !await ended()) await new Promise(resolve => setTimeout(resolve, 60));
  }
}

// Milliseconds from the click on Convert all to its summary.
async function pageRun() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  try {
    await page.goto(pageUrl);
    await page.setInputFiles('#choose-zip', [{ name: 'disks.zip', mimeType: 'application/zip', buffer: Buffer.from(zip) }]);
    await endSession(page);
    const elapsed = await page.evaluate(() => new Promise(resolve => {
      const status = document.getElementById('convert-status');
      const start = performance.now();
      const done = () => status.textContent.includes('written from');
      new MutationObserver((changes, observer) => {
        if (!done()) return;
        observer.disconnect();
        resolve(performance.now() - start);
      }).observe(status, { childList: true, characterData: true, subtree: true });
      document.getElementById('convert-all-button').click();
    }));
    const summary = await page.textContent('#convert-status');
    return { elapsed, summary };
  } finally {
    await context.close();
  }
}

// Milliseconds of the native --all over fresh copies of the same images.
function nativeRun() {
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  const names = Object.keys(images);
  for (const name of names) fs.writeFileSync(path.join(folder, name), images[name]);
  const start = process.hrtime.bigint();
  let summary = '';
  try {
    execFileSync(program, ['--all', ...names], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    if (error.status !== 1) throw error;  // 1: some voices had problems, as the seeded names mean
    summary = String(error.stderr);
  }
  const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  fs.rmSync(folder, { recursive: true, force: true });
  return { elapsed, summary: summary.trim().split('\n').pop() };
}

const ratios = [];
let pageSummary = '';
let nativeSummary = '';
for (let i = 0; i < pairs; ++i) {
  const order = i % 2 ? ['native', 'page'] : ['page', 'native'];
  const times = {};
  for (const side of order) {
    const run = side === 'page' ? await pageRun() : nativeRun();
    times[side] = run.elapsed;
    if (side === 'page') pageSummary = run.summary;
    else nativeSummary = run.summary;
  }
  ratios.push(times.page / times.native);
  console.log(`  pair ${i + 1}: page ${times.page.toFixed(1)} ms, native ${times.native.toFixed(1)} ms`);
}
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });

ratios.sort((a, b) => a - b);
const n = ratios.length;
const median = n % 2 ? ratios[(n - 1) / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
console.log(`tx2velkara page benchmark: Convert all over ${imageCount} images, ${pairs} pairs against the native --all`);
console.log(`  the page: ${pageSummary}`);
console.log(`  native:   ${nativeSummary}`);
const held = median <= goal;
console.log(`  page / native, wall time (spread ${ratios[0].toFixed(1)}-${ratios[n - 1].toFixed(1)}) ` +
            `${median.toFixed(1)} (goal ${goal}) ${held ? 'held' : 'missed'}`);
process.exit(held ? 0 : 1);
