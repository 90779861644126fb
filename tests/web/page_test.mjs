// Browser tests of the web page: the built page (build-web) served on the
// loopback address, driven in headless Chromium, checked against the Linux
// build (build) for the same keys: its screen in a tmux pane of the same size
// and the group files it writes.
//
//   node tests/web/page_test.mjs BUILD_WEB BUILD [TEXT]
//
// With TEXT, only the cases whose names hold it run. Prints each case, then
// "N passed, N failed"; the exit status is 1 when a case failed.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(source, 'web/package.json'));
const { chromium } = require('playwright-core');
const fflate = require('fflate');

const [webBuild, linuxBuild] = process.argv.slice(2, 4).map(p => path.resolve(p));
const only = process.argv[4] || '';
if (!webBuild || !linuxBuild) {
  console.error('usage: node tests/web/page_test.mjs BUILD_WEB BUILD');
  process.exit(2);
}
const program = path.join(linuxBuild, 'tx2velkara');
const demoGenerator = path.join(linuxBuild, 'make-demo-disk');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tx2velkara-page-'));

// The page's folder cap, as in the page and the program's file seam for it.
const folderCap = 64 * 1024 * 1024;

// ---- Fixtures ----

function makeDisk(name, full = false) {
  const folder = path.join(work, name);
  execFileSync(demoGenerator, full ? ['--full', folder] : [folder]);
  return folder;
}

function filesOf(folder, prefix = '') {
  const out = {};
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const relative = prefix + entry.name;
    if (entry.isDirectory()) Object.assign(out, filesOf(path.join(folder, entry.name), relative + '/'));
    else out[relative] = new Uint8Array(fs.readFileSync(path.join(folder, entry.name)));
  }
  return out;
}

// The group files the Linux build writes for piped answers, by name.
function linuxGroupFiles(disk, answers) {
  const folder = path.join(work, 'linux-' + path.basename(disk) + '-' + Math.random().toString(36).slice(2));
  fs.cpSync(disk, folder, { recursive: true });
  const before = new Set(fs.readdirSync(folder));
  execFileSync(program, [], { cwd: folder, input: answers, stdio: ['pipe', 'ignore', 'ignore'] });
  const out = {};
  for (const name of fs.readdirSync(folder)) {
    if (!before.has(name)) out[name] = new Uint8Array(fs.readFileSync(path.join(folder, name)));
  }
  return out;
}

// The Linux build's session with `--disk` on a copy of `image`: the image it
// leaves.
function linuxImageRun(image, answers) {
  const copy = path.join(work, 'linux-' + Math.random().toString(36).slice(2) + '.img');
  fs.copyFileSync(image, copy);
  execFileSync(program, ['--disk', copy], { input: answers, stdio: ['pipe', 'ignore', 'ignore'] });
  return copy;
}

// A file out of a floppy image, by mtools.
function fileInImage(image, name) {
  return new Uint8Array(execFileSync('mcopy', ['-n', '-i', image, '::' + name, '-'], { maxBuffer: 1 << 24 }));
}

const fsckFat = ['/usr/sbin/fsck.fat', '/sbin/fsck.fat'].find(file => fs.existsSync(file)) || 'fsck.fat';

function fsckClean(image) {
  try {
    execFileSync(fsckFat, ['-n', image], { stdio: 'pipe' });
  } catch (error) {
    throw new Failure('fsck.fat -n finds ' + path.basename(image) + ' damaged:\n' + error.stdout);
  }
}

// The names in a floppy image's root, by mtools.
function namesInImage(image) {
  return execFileSync('mdir', ['-i', image, '-b', '::'], { encoding: 'utf8' }).split('\n')
    .filter(line => line !== '').map(line => line.replace(/^::\//, ''));
}

// The files of the image at `after` that are not in the image at `before`,
// or differ from it.
function changedInImage(before, after) {
  const was = new Set(namesInImage(before));
  const out = {};
  for (const name of namesInImage(after)) {
    const bytes = fileInImage(after, name);
    if (!was.has(name) || !sameBytes(bytes, fileInImage(before, name))) out[name] = bytes;
  }
  return out;
}

// The Linux build's `--all` on a copy of `folder` with `paths`: the files it
// writes or changes, and its standard error's lines.
function linuxConvertAll(folder, paths) {
  const copy = path.join(work, 'linux-all-' + Math.random().toString(36).slice(2));
  fs.cpSync(folder, copy, { recursive: true });
  const before = filesOf(copy);
  const result = spawnSync(program, ['--all', '--template', 'demo.o01', ...paths], { cwd: copy, encoding: 'utf8' });
  check(result.status === 0 || result.status === 1, 'the Linux build\'s --all ended with ' + result.status);
  const after = filesOf(copy);
  const files = {};
  for (const [name, bytes] of Object.entries(after)) if (!sameBytes(before[name], bytes)) files[name] = bytes;
  return { copy, files, lines: result.stderr.split('\n').filter(line => line !== '') };
}

// ---- The Linux build in tmux ----

// The program run in a copy of `disk`, in a pane of 80 by 25.
function tmuxPane(disk) {
  const socket = 'txpage-' + process.pid + '-' + Math.random().toString(36).slice(2);
  const folder = path.join(work, socket);
  fs.cpSync(disk, folder, { recursive: true });
  const tmux = (...args) => execFileSync('tmux', ['-L', socket, '-f', '/dev/null', ...args], { encoding: 'utf8' });
  const script = path.join(work, socket + '.sh');
  fs.writeFileSync(script, `cd '${folder}' || exit 1\n'${program}'\nsleep 300\n`);
  tmux('new-session', '-d', '-x', '80', '-y', '25', '-s', 'pane', 'sh ' + script);
  return {
    folder,
    screen: () => tmux('capture-pane', '-p', '-N', '-t', 'pane').replace(/\n$/, ''),
    keys: (...keys) => tmux('send-keys', '-t', 'pane', ...keys),
    close: () => { try { tmux('kill-server'); } catch { /* already gone */ } },
  };
}

// ---- Waiting ----

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Every wait is for a condition; its time limit, far beyond what a loaded
// machine needs, only ends a wait for what will never come.
const hangMs = 180000;

// Waits until `holds()` is true (or the time limit has passed).
async function until(holds) {
  const deadline = Date.now() + hangMs;
  while (!await holds() && Date.now() < deadline) await sleep(60);
}

// Waits until the screen holds `text` (as often as `count`) and has stopped
// changing; returns that screen.
async function settled(readScreen, text, count = 1, timeoutMs = hangMs) {
  const deadline = Date.now() + timeoutMs;
  let last = null;
  for (;;) {
    const screen = await readScreen();
    if (screen.split(text).length - 1 >= count && screen === last) return screen;
    if (Date.now() > deadline) {
      throw new Error('the screen never showed ' + JSON.stringify(text) + '; it shows:\n' + screen);
    }
    last = screen;
    await sleep(60);
  }
}

// ---- The page ----

const mimeTypes = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
                    '.wasm': 'application/wasm' };

function serve(folder) {
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.join(folder, path.normalize(wanted === '/' ? '/tx2velkara.html' : wanted));
    fs.readFile(file, (error, data) => {
      if (error || !file.startsWith(folder)) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'content-type': mimeTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const consoleProblems = [];
let browser;
let pageUrl;

// The page in a context of its own (`options` for the context, `url`
// another address of the page), its console's problems collected.
async function openPage(options = {}, url = pageUrl) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 720 },
                                             ...options });
  const page = await context.newPage();
  page.on('console', message => {
    if (message.type() === 'error' || message.type() === 'warning') consoleProblems.push(message.text());
  });
  page.on('pageerror', error => consoleProblems.push(String(error)));
  await page.goto(url);
  return page;
}

// Ends the session that runs on the page: Ctrl-C at the first question, and
// the key after it.
async function endSession(page) {
  await settled(() => pageScreen(page), 'Hit key to exit');
  await press(page, 'k');
  await settled(() => pageScreen(page), 'Name of Setup File?');
  await press(page, 'Control+C');
  await settled(() => pageScreen(page), 'Hit any key to return to system');
  await pressUntilEnded(page, 'x');
}

// The key wait after a break throws away the keys pressed during its brief
// pause, so `key` is pressed again until the program has ended.
async function pressUntilEnded(page, key) {
  const ended = () => page.evaluate(() => document.getElementById('status').textContent.includes('ended'));
  const deadline = Date.now() + hangMs;
  while (!await ended()) {
    if (Date.now() > deadline) throw new Failure('the program never ended after the break');
    await press(page, key);
    const pressed = Date.now();
    while (Date.now() - pressed < 500 && !await ended()) await sleep(60);
  }
}

// Gives the page `files`, waits for the introduction and ends it with a key.
async function passIntroduction(page, files) {
  await giveFiles(page, '#choose-files', files);
  await settled(() => pageScreen(page), 'Hit key to exit');
  await press(page, 'k');
}

// The terminal's 25 rows as text.
function pageScreen(page) {
  return page.$$eval('.xterm-rows > div', rows => rows.map(row => row.textContent.replace(/\u00a0/g, ' ')).join('\n'));
}

async function press(page, ...keys) {
  await page.focus('.xterm-helper-textarea');
  for (const key of keys) {
    if (key.length === 1) await page.keyboard.type(key);
    else await page.keyboard.press(key);
  }
}

async function typeLine(page, text) {
  await page.focus('.xterm-helper-textarea');
  if (text) await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

async function waitStatus(page, text) {
  try {
    await page.waitForFunction(wanted => document.getElementById('status').textContent.includes(wanted), text,
                               { timeout: hangMs });
  } catch {
    const status = await page.textContent('#status');
    throw new Failure('the status never said ' + JSON.stringify(text) + '; it says: ' + status);
  }
  return page.textContent('#status');
}

async function downloadBytes(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: download.suggestedFilename(), bytes: new Uint8Array(fs.readFileSync(await download.path())) };
}

// Waits until the element holds every one of `texts`; returns its text.
async function waitText(page, selector, texts) {
  try {
    await page.waitForFunction(([where, wanted]) => {
      const text = document.querySelector(where).textContent;
      return wanted.every(one => text.includes(one));
    }, [selector, texts], { timeout: hangMs });
  } catch {
    /* the check that follows names what is missing */
  }
  return page.textContent(selector);
}

// The names in the list of files, once it holds `count` of them.
async function listedFiles(page, count) {
  try {
    await page.waitForFunction(n => document.querySelectorAll('#file-list a').length >= n, count, { timeout: hangMs });
  } catch {
    /* the check that follows shows the list */
  }
  return page.$$eval('#file-list a', links => links.map(link => link.textContent));
}

function fileLink(page, name) {
  return page.locator('#file-list a', { hasText: new RegExp('^' + name.replace(/[.\\]/g, '\\$&') + '$') });
}

async function giveFiles(page, selector, files) {
  await page.setInputFiles(selector, files);
}

function asUpload(name, bytes) { return { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) }; }

// A screenshot's pixels, decoded by the browser: { width, height, data }
// with four bytes (red, green, blue, alpha) a pixel.
function pixelsOf(page, png) {
  return page.evaluate(async base64 => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + base64)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height,
             data: [...context.getImageData(0, 0, bitmap.width, bitmap.height).data] };
  }, png.toString('base64'));
}

// The layout's measures: the page's width and scrolled width, the terminal's
// font size, where its 80 columns and its scroll bar are, and where the last
// character of the row that ends in `rowEnd` is.
function layoutOf(page, rowEnd) {
  return page.evaluate(ending => {
    const box = selector => document.querySelector(selector).getBoundingClientRect();
    const row = [...document.querySelectorAll('.xterm-rows > div')]
      .find(one => one.textContent.trimEnd().endsWith(ending));
    let last = null;
    if (row) {
      const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) if (node.textContent.trim()) last = node;
    }
    let lastCharacter = null;
    if (last) {
      const range = document.createRange();
      const end = last.textContent.trimEnd().length;
      range.setStart(last, end - 1);
      range.setEnd(last, end);
      lastCharacter = range.getBoundingClientRect().right;
    }
    return { clientWidth: document.documentElement.clientWidth, scrollWidth: document.documentElement.scrollWidth,
             fontSize: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
             columnsRight: box('.xterm-screen').right, scrollBarLeft: box('.xterm .scrollbar.vertical').left,
             boxRight: box('#terminal-scroller').right, lastCharacter };
  }, rowEnd);
}

// ---- Checks ----

class Failure extends Error {}

function check(condition, what) { if (!condition) throw new Failure(what); }

function sameBytes(a, b) { return a && b && a.length === b.length && a.every((byte, i) => byte === b[i]); }

// The screen with the two lines that differ between the platforms masked:
// the folder's path and the free-space figure.
function comparable(screen, folderLine) {
  return screen.split('\n').map(line => line.trimEnd())
    .map(line => (line === folderLine ? '<folder>' : line.replace(/^ *-?\d+ Bytes free$/, '<free> Bytes free')))
    .join('\n');
}

function sameScreens(web, linux, linuxFolder, where) {
  const a = comparable(web, '/disk');
  const b = comparable(linux, linuxFolder);
  check(a === b, where + ': the page shows\n' + a + '\nwhere the Linux build shows\n' + b);
}

// Piped, the key after the introduction is the first byte, and the line end
// after it answers the setup prompt.
const demoAnswers = 'k\n2\n\n0\ny\n';
const demoNames = ['SETUP.S01', 'SETUP.V01', 'DEMO.O01'];

// ---- Cases ----

const cases = [];
const test = (name, body) => cases.push({ name, body });

test('the demo session shows the Linux build\'s screens and writes its group file', async () => {
  const disk = makeDisk('demo-session');
  const pane = tmuxPane(disk);
  const page = await openPage();
  try {
    const started = Date.now();
    await giveFiles(page, '#choose-files', demoNames.map(name => path.join(disk, name)));
    // Each step: the keys, then the text the next screen is known by.
    const steps = [
      [[], [], 'Hit key to exit'],
      [['k'], ['k'], 'Name of Setup File?'],
      [['Enter'], ['Enter'], 'Voice to do by number?'],
      [['2', 'Enter'], ['2', 'Enter'], '(or <cntrl> C to exit): ?'],
      [['Enter'], ['Enter'], 'Voice to do by number?', 2],
      [['0', 'Enter'], ['0', 'Enter'], 'Exit program? (Y)?'],
      [['y', 'Enter'], ['y', 'Enter'], 'Exit program? (Y)? y'],
    ];
    for (const [webKeys, tmuxKeys, text, count] of steps) {
      await press(page, ...webKeys);
      if (tmuxKeys.length > 0) pane.keys(...tmuxKeys);
      const web = await settled(() => pageScreen(page), text, count);
      if (webKeys.length === 0) console.log('    page load to first prompt: ' + (Date.now() - started) + ' ms');
      const linux = await settled(async () => pane.screen(), text, count);
      sameScreens(web, linux, pane.folder, 'after ' + (webKeys.join(' ') || 'the start'));
    }
    const status = await waitStatus(page, 'ended');
    check(status.includes('The program ended (exit status 0)'), 'status at the end: ' + status);
    const mark = await page.textContent('#file-list li[data-change]');
    check(mark.includes('STRINGS.O01') && mark.includes('new'), 'the new file is not marked: ' + mark);
    const written = await downloadBytes(page, () => fileLink(page, 'STRINGS.O01').click());
    check(written.name === 'STRINGS.O01', 'download named ' + written.name);
    const linuxFiles = linuxGroupFiles(disk, demoAnswers);
    check(sameBytes(written.bytes, linuxFiles['STRINGS.O01']), 'STRINGS.O01 differs from the Linux build\'s');
    const after = await page.textContent('#file-list li[data-change] .mark');
    check(after === 'downloaded', 'the downloaded file is marked ' + after);
  } finally {
    pane.close();
    await page.context().close();
  }
});

test('Run again, offline: a fresh program on the folder, the new files included', async () => {
  const disk = makeDisk('run-again');
  const page = await openPage();
  try {
    await waitStatus(page, 'Ready');
    check(!await page.isVisible('#run-again'), 'Run again before the first run');
    await page.context().setOffline(true);
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Name of Setup File?');
    check(!await page.isVisible('#run-again'), 'Run again during the run, where it would throw the session away');
    for (const line of ['', '2', '', '0', 'y']) await typeLine(page, line);
    await waitStatus(page, 'ended');
    check(await page.isVisible('#run-again'), 'no Run again after the end');
    // A refusal's message goes with the next run.
    await giveFiles(page, '#choose-zip', [asUpload('evil.zip', fflate.zipSync({ '../EVIL.O01': new Uint8Array(1) }))]);
    const refused = await waitText(page, '#messages', ['"../EVIL.O01"']);
    check(refused.includes('Refused "../EVIL.O01"') && !refused.includes('No files came'), 'messages: ' + refused);
    await page.click('#run-again');
    const left = await page.textContent('#messages');
    check(left === '', 'messages after Run again: ' + left);
    await settled(() => pageScreen(page), 'Hit key to exit');
    await press(page, 'k');
    await typeLine(page, '');
    await typeLine(page, '2');
    const screen = await settled(() => pageScreen(page), '(or <cntrl> C to exit): ?');
    check(/STRINGS +\.O01/.test(screen), 'the second run does not list STRINGS.O01:\n' + screen);
    // The free figure is the room left under the folder's cap.
    let used = linuxGroupFiles(disk, demoAnswers)['STRINGS.O01'].length;
    for (const name of demoNames) used += fs.statSync(path.join(disk, name)).size;
    check(screen.includes('\n ' + (folderCap - used) + ' Bytes free\n'), 'not ' + (folderCap - used) + ' free:\n' + screen);
    // Leaving asks first while a new file has not been downloaded.
    const dialogs = [];
    page.on('dialog', dialog => { dialogs.push(dialog.type()); dialog.dismiss(); });
    await page.close({ runBeforeUnload: true });
    await until(() => dialogs.length > 0 || page.isClosed());
    check(dialogs.includes('beforeunload') && !page.isClosed(), 'the page was left without a question');
    await downloadBytes(page, () => page.click('#download-new'));
    await page.close({ runBeforeUnload: true });
    await until(() => dialogs.length > 1 || page.isClosed());
    check(page.isClosed() && dialogs.length === 1, 'the page asked again after the download');
  } finally {
    await page.context().close();
  }
});

test('a group file that would take the folder past its cap fails as a full disk', async () => {
  const disk = makeDisk('cap');
  let used = 0;
  for (const name of demoNames) used += fs.statSync(path.join(disk, name)).size;
  fs.writeFileSync(path.join(disk, 'FILLER.BIN'), '');
  fs.truncateSync(path.join(disk, 'FILLER.BIN'), folderCap - used - 100);
  const page = await openPage();
  try {
    await passIntroduction(page, [...demoNames, 'FILLER.BIN'].map(name => path.join(disk, name)));
    const listing = await settled(() => pageScreen(page), 'Name of Setup File?');
    check(listing.includes('\n 100 Bytes free\n'), 'not 100 bytes free:\n' + listing);
    for (const line of ['', '2', '']) await typeLine(page, line);
    await settled(() => pageScreen(page), 'Error somewhere.');
    await press(page, 'x');
    const status = await waitStatus(page, 'ended');
    check(status.includes('error screen'), 'the run did not end on the error screen: ' + status);
    const listed = await listedFiles(page, 4);
    check(!listed.includes('STRINGS.O01'), 'a partial group file was left: ' + listed.join(' '));
  } finally {
    await page.context().close();
  }
});

test('the full disk: every group file equal to the Linux build\'s', async () => {
  const disk = makeDisk('full', true);
  let answers = 'k\n';
  for (let voice = 1; voice <= 32; ++voice) answers += voice + '\n\n';
  answers += '0\ny\n';
  const linuxFiles = linuxGroupFiles(disk, answers);
  check(Object.keys(linuxFiles).length === 32, 'the Linux build wrote ' + Object.keys(linuxFiles).length + ' files');
  const page = await openPage();
  try {
    await giveFiles(page, '#choose-files', Object.keys(filesOf(disk)).map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Hit key to exit');
    // Typed ahead: the keys wait for the program as on a terminal.
    await page.focus('.xterm-helper-textarea');
    await page.keyboard.type('k');
    for (const line of answers.slice(1).split('\n').slice(0, -1)) await typeLine(page, line);
    await waitStatus(page, 'ended');
    const zip = await downloadBytes(page, () => page.click('#download-new'));
    const pageFiles = fflate.unzipSync(zip.bytes);
    check(JSON.stringify(Object.keys(pageFiles).sort()) === JSON.stringify(Object.keys(linuxFiles).sort()),
          'files out: ' + Object.keys(pageFiles).sort().join(' '));
    for (const name of Object.keys(linuxFiles)) {
      check(sameBytes(pageFiles[name], linuxFiles[name]), name + ' differs from the Linux build\'s');
    }
  } finally {
    await page.context().close();
  }
});

test('the line editor\'s keys as the terminal sends them', async () => {
  const disk = makeDisk('keys');
  const page = await openPage();
  try {
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Name of Setup File?');
    // "ZZ" cleared by Esc; "QSETUP.s0X1": Left and Backspace take the X,
    // Home and Delete the Q, End goes behind the text again.
    // A lone Esc is told from a sequence by a short wait: the next keys
    // follow once it has cleared the line.
    await press(page, 'Z', 'Z');
    await settled(() => pageScreen(page), 'Name of Setup File? ZZ');
    await press(page, 'Escape');
    await until(async () => !(await pageScreen(page)).includes('Name of Setup File? Z'));
    await page.keyboard.type('QSETUP.s0X1');
    await press(page, 'ArrowLeft', 'Backspace', 'Home', 'Delete', 'End', 'Enter');
    const screen = await settled(() => pageScreen(page), 'Voice to do by number?');
    check(screen.includes('Name of Setup File? SETUP.s01\n'), 'the edited line is not SETUP.s01:\n' + screen);
    check(screen.includes('SETUP.s01     Version: 2    Waves Used:'), 'the setup file was not read:\n' + screen);
  } finally {
    await page.context().close();
  }
});

test('Ctrl-C at a prompt: *Break*, a key, and the end', async () => {
  const disk = makeDisk('break');
  const page = await openPage();
  try {
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Name of Setup File?');
    await press(page, 'a', 'b', 'c', 'Control+C');
    const screen = await settled(() => pageScreen(page), 'Hit any key to return to system');
    check(screen.includes('Name of Setup File? abc*Break*\nHit any key to return to system'),
          'the break is not shown as on a terminal:\n' + screen);
    await pressUntilEnded(page, 'x');
    const status = await waitStatus(page, 'ended');
    check(status.includes('The program ended (exit status 0)'), 'status: ' + status);
    const after = await pageScreen(page);
    check(!after.includes('Error somewhere'), 'the error screen followed the break:\n' + after);
  } finally {
    await page.context().close();
  }
});

test('the error screen, its key and the end', async () => {
  const disk = makeDisk('error');
  const page = await openPage();
  try {
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    await typeLine(page, 'Q:SETUP.S01');
    const screen = await settled(() => pageScreen(page), 'Hit key to exit');
    check(screen.includes('Error somewhere.  Please check the following:'), 'no error screen:\n' + screen);
    const waiting = await waitStatus(page, 'error screen');
    check(waiting.includes('press a key') && !waiting.includes('running'), 'status at the error screen: ' + waiting);
    await press(page, 'x');
    const status = await waitStatus(page, 'ended');
    check(status.includes('ended on its error screen (exit status 1)'), 'status: ' + status);
    check(status.includes('It reported: tx2velkara: Device unavailable'), 'status: ' + status);
  } finally {
    await page.context().close();
  }
});

test('control bytes in a name from the disk are shown as glyphs', async () => {
  const disk = makeDisk('glyphs');
  const setup = fs.readFileSync(path.join(disk, 'SETUP.S01'));
  const at = setup.indexOf('PIANO C3');
  setup[at + 5] = 0x01;
  setup[at + 6] = 0x1b;
  fs.writeFileSync(path.join(disk, 'SETUP.S01'), setup);
  const page = await openPage();
  try {
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    await typeLine(page, '');
    const screen = await settled(() => pageScreen(page), 'Voice to do by number?');
    check(screen.includes(' 0 -PIANO\u263a\u21903'), 'the wave name is not shown with glyphs:\n' + screen);
  } finally {
    await page.context().close();
  }
});

test('a .zip in: unsafe names refused, the rest taken; the .zip of new files out', async () => {
  const disk = makeDisk('zip');
  const entries = {};
  for (const [name, bytes] of Object.entries(filesOf(disk))) entries['disk1/' + name] = bytes;
  const hostile = ['disk1/../EVIL.O01', '/ABS.O01', 'disk1//EMPTY.O01', 'disk1/CTL\u0001.O01', 'C:/DRIVE.O01'];
  for (const name of hostile) entries[name] = new Uint8Array([1, 2, 3]);
  const zip = fflate.zipSync(entries);
  const page = await openPage();
  try {
    await giveFiles(page, '#choose-zip', [asUpload('disk1.zip', zip)]);
    const messages = await waitText(page, '#messages', hostile.map(name => JSON.stringify(name)));
    for (const name of hostile) {
      check(messages.includes(JSON.stringify(name)), 'no refusal naming ' + JSON.stringify(name) + ': ' + messages);
    }
    const listed = await listedFiles(page, 3);
    check(JSON.stringify(listed) === JSON.stringify(['DEMO.O01', 'SETUP.S01', 'SETUP.V01']),
          'files taken: ' + listed.join(' '));
    await settled(() => pageScreen(page), 'Hit key to exit');
    await press(page, 'k');
    for (const line of ['', '2', '', '0', 'y']) await typeLine(page, line);
    await waitStatus(page, 'ended');
    const out = await downloadBytes(page, () => page.click('#download-new'));
    const unpacked = fflate.unzipSync(out.bytes);
    check(JSON.stringify(Object.keys(unpacked)) === JSON.stringify(['STRINGS.O01']),
          'the zip out holds ' + Object.keys(unpacked).join(' '));
    check(sameBytes(unpacked['STRINGS.O01'], linuxGroupFiles(disk, demoAnswers)['STRINGS.O01']),
          'STRINGS.O01 in the zip differs from the Linux build\'s');
  } finally {
    await page.context().close();
  }
});

test('a .zip that unpacks past the cap is refused with a message', async () => {
  const page = await openPage();
  try {
    const bomb = fflate.zipSync({ 'BIG.O01': new Uint8Array(folderCap + 1) }, { level: 9 });
    const many = {};
    for (let i = 0; i < 4097; ++i) many['F' + i] = new Uint8Array(0);
    // Each refusal alone: the one before is cleared, and nothing claims that
    // the zip was empty.
    for (const [zip, expected] of [[['bomb.zip', bomb], '"bomb.zip": it unpacks to more than ' + folderCap + ' bytes'],
                                   [['many.zip', fflate.zipSync(many)], '"many.zip": it holds more than 4096 files']]) {
      await giveFiles(page, '#choose-zip', [asUpload(...zip)]);
      const messages = await waitText(page, '#messages', [expected]);
      const shown = await page.$$eval('#messages li', items => items.map(item => item.textContent));
      check(shown.length === 1 && shown[0] === 'Not unpacked ' + expected + '.', 'messages: ' + messages);
    }
    check((await page.$$('#file-list li')).length === 0, 'files were taken');
    const status = await page.textContent('#status');
    check(status.includes('add the floppy'), 'a run started without files: ' + status);
  } finally {
    await page.context().close();
  }
});

test('a .zip with a file and a folder of one name: the first taken, the later refused by name', async () => {
  const disk = makeDisk('clash');
  const entries = { ...filesOf(disk), 'SUB': new Uint8Array(1), 'SUB/X.O01': new Uint8Array(2),
                    'LIB/Y.O01': new Uint8Array(3), 'LIB': new Uint8Array(4) };
  const page = await openPage();
  try {
    await giveFiles(page, '#choose-zip', [asUpload('clash.zip', fflate.zipSync(entries))]);
    const refusals = ['Refused "SUB/X.O01": "SUB" came first as a file.',
                      'Refused "LIB": "LIB" came first as a folder.'];
    const messages = await waitText(page, '#messages', refusals);
    for (const text of refusals) check(messages.includes(text), 'messages: ' + messages);
    const listed = await listedFiles(page, 5);
    check(JSON.stringify(listed) === JSON.stringify(['DEMO.O01', 'LIB/Y.O01', 'SETUP.S01', 'SETUP.V01', 'SUB']),
          'files taken: ' + listed.join(' '));
    await settled(() => pageScreen(page), 'Hit key to exit');
    check((await page.textContent('#status')).includes('running'), 'status: ' + await page.textContent('#status'));
    // A later file clashes with the folder as it stands; the earlier batch's
    // messages are gone.
    await giveFiles(page, '#choose-files', [asUpload('LIB', [5])]);
    const later = await waitText(page, '#messages', ['"LIB" came first']);
    check(later === 'Refused "LIB": "LIB" came first as a folder.', 'messages: ' + later);
    await press(page, 'k');
    await typeLine(page, '');
    const screen = await settled(() => pageScreen(page), 'Voice to do by number?');
    check(screen.includes('SETUP.s01     Version: 2'), 'the setup file was not read:\n' + screen);
  } finally {
    await page.context().close();
  }
});

test('files dropped on the page, a .zip among them', async () => {
  const disk = makeDisk('drop');
  const files = filesOf(disk);
  const zip = fflate.zipSync({ 'SETUP.V01': files['SETUP.V01'], 'DEMO.O01': files['DEMO.O01'] });
  const dropped = [['SETUP.S01', [...files['SETUP.S01']]], ['more.zip', [...zip]]];
  const page = await openPage();
  try {
    const transfer = await page.evaluateHandle(list => {
      const data = new DataTransfer();
      for (const [name, bytes] of list) data.items.add(new File([new Uint8Array(bytes)], name));
      return data;
    }, dropped);
    await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer: transfer });
    const listed = await listedFiles(page, 3);
    check(JSON.stringify(listed) === JSON.stringify(['DEMO.O01', 'SETUP.S01', 'SETUP.V01']),
          'files taken: ' + listed.join(' '));
    await settled(() => pageScreen(page), 'Hit key to exit');
  } finally {
    await page.context().close();
  }
});

test('a folder with a sub-folder: the dialogue reaches the file in it', async () => {
  const disk = makeDisk('folder');
  fs.mkdirSync(path.join(disk, 'SUB'));
  // A template of its own, so that the group file tells which one was read.
  const other = fs.readFileSync(path.join(disk, 'DEMO.O01'));
  other[0x40] ^= 0xff;
  fs.writeFileSync(path.join(disk, 'SUB', 'OTHER.O01'), other);
  const page = await openPage();
  try {
    await waitStatus(page, 'Ready');
    const empty = path.join(work, 'empty-folder');
    fs.mkdirSync(empty);
    await giveFiles(page, '#choose-folder', empty);
    const message = await waitText(page, '#messages', ['No files came']);
    check(message.includes('empty folder'), 'no message for an empty folder: ' + message);
    check((await page.textContent('#status')).includes('Ready'), 'a run started on an empty folder');
    await giveFiles(page, '#choose-folder', disk);
    const listed = await listedFiles(page, 4);
    check(JSON.stringify(listed) === JSON.stringify(['DEMO.O01', 'SETUP.S01', 'SETUP.V01', 'SUB/OTHER.O01']),
          'files taken: ' + listed.join(' '));
    await settled(() => pageScreen(page), 'Hit key to exit');
    await press(page, 'k');
    for (const line of ['', '2', 'SUB/OTHER.O01', '0', 'y']) await typeLine(page, line);
    const status = await waitStatus(page, 'ended');
    check(!status.includes('error screen'), 'the run ended on the error screen:\n' + await pageScreen(page));
    const written = await downloadBytes(page, () => fileLink(page, 'STRINGS.O01').click());
    const reference = linuxGroupFiles(disk, 'k\n2\nSUB/OTHER.O01\n0\ny\n')['STRINGS.O01'];
    check(!sameBytes(reference, linuxGroupFiles(disk, demoAnswers)['STRINGS.O01']), 'the templates do not differ');
    check(sameBytes(written.bytes, reference), 'STRINGS.O01 differs from the Linux build\'s');
  } finally {
    await page.context().close();
  }
});

test('a floppy image dropped is drive A:; the image and its new group file go out', async () => {
  const image = path.join(work, 'demo.img');
  execFileSync(demoGenerator, ['--image', image]);
  const linuxGroupFile = fileInImage(linuxImageRun(image, demoAnswers), 'STRINGS.O01');
  const page = await openPage();
  try {
    const transfer = await page.evaluateHandle(bytes => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], 'demo.img'));
      return data;
    }, [...fs.readFileSync(image)]);
    await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer: transfer });
    await settled(() => pageScreen(page), 'Hit key to exit');
    await press(page, 'k');
    const listing = await settled(() => pageScreen(page), 'Name of Setup File?');
    check(/\nA:\\ *\n/.test(listing) && /SETUP +\.S01/.test(listing), 'not a listing of drive A:\n' + listing);
    for (const line of ['', '2', '', '0', 'y']) await typeLine(page, line);
    const status = await waitStatus(page, 'ended');
    check(status.includes('The program ended (exit status 0)'), 'status: ' + status);
    const listed = await listedFiles(page, 5);
    check(JSON.stringify(listed) === JSON.stringify(['A:\\DEMO.O01', 'A:\\SETUP.S01', 'A:\\SETUP.V01',
                                                     'A:\\STRINGS.O01', 'demo.img']), 'files out: ' + listed.join(' '));
    const marks = await page.$$eval('#file-list li[data-change]', items => items.map(item => item.textContent));
    check(marks.length === 2 && /^A:\\STRINGS\.O01.*new$/.test(marks[0]) && /^demo\.img.*changed$/.test(marks[1]),
          'marked: ' + marks.join(' | '));
    const written = await downloadBytes(page, () => fileLink(page, 'A:\\STRINGS.O01').click());
    check(written.name === 'STRINGS.O01', 'group file downloaded as ' + written.name);
    check(sameBytes(written.bytes, linuxGroupFile), 'STRINGS.O01 differs from the Linux build\'s');
    const updated = await downloadBytes(page, () => fileLink(page, 'demo.img').click());
    check(updated.name === 'demo.img', 'image downloaded as ' + updated.name);
    const downloadedImage = path.join(work, 'downloaded.img');
    fs.writeFileSync(downloadedImage, updated.bytes);
    try {
      execFileSync(fsckFat, ['-n', downloadedImage], { stdio: 'pipe' });
    } catch (error) {
      throw new Failure('fsck.fat -n finds the image damaged:\n' + error.stdout);
    }
    check(sameBytes(fileInImage(downloadedImage, 'STRINGS.O01'), linuxGroupFile),
          'STRINGS.O01 in the image differs from the Linux build\'s');
    const downloadedMarks = await page.$$eval('#file-list li[data-change] .mark',
                                              items => items.map(item => item.textContent));
    check(JSON.stringify(downloadedMarks) === '["downloaded","downloaded"]',
          'marked after the downloads: ' + downloadedMarks);
  } finally {
    await page.context().close();
  }
});

test('the layout, wide and narrow: 80 columns beside the scroll bar, in view or in a box that scrolls, never the page',
     async () => {
  const disk = makeDisk('layout');
  const page = await openPage();
  try {
    await giveFiles(page, '#choose-files', demoNames.map(name => path.join(disk, name)));
    // The introduction's row that reaches column 79.
    const rowEnd = '(samename.Sxx and samename.Vxx),';
    await settled(() => pageScreen(page), rowEnd);
    // Back to the full width after the narrow one: the font grows again.
    // Narrow (a phone), the font stays legible and the terminal's box
    // scrolls sideways: scrolled to its end, column 79 is in view.
    for (const [width, fontSize] of [[1280, 15], [700, null], [390, null], [1280, 15]]) {
      await page.setViewportSize({ width, height: 720 });
      await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const boxScrolls = await page.evaluate(() => {
        const box = document.getElementById('terminal-scroller');
        box.scrollLeft = box.scrollWidth;
        return box.scrollWidth > box.clientWidth;
      });
      const layout = await layoutOf(page, rowEnd);
      const where = 'at ' + width + ' px: ' + JSON.stringify(layout);
      check(layout.scrollWidth <= layout.clientWidth, 'the page scrolls sideways ' + where);
      check(layout.columnsRight <= layout.scrollBarLeft, 'the scroll bar covers the last columns ' + where);
      check(layout.lastCharacter !== null && layout.lastCharacter <= layout.columnsRight,
            'column 79 not in view ' + where);
      check(layout.columnsRight <= Math.min(layout.clientWidth, layout.boxRight) + 0.5,
            'the 80 columns do not fit ' + where);
      check(boxScrolls === (width === 390), (boxScrolls ? 'the box scrolls ' : 'the box does not scroll ') + where);
      if (fontSize) check(layout.fontSize === fontSize, 'font size ' + where);
      else check(layout.fontSize >= 10 && layout.fontSize < 15, 'font size ' + where);
    }
  } finally {
    await page.context().close();
  }
});

test('a name\'s underscores show in the list of files', async () => {
  const page = await openPage();
  try {
    await waitStatus(page, 'Ready');
    await giveFiles(page, '#choose-files', [asUpload('VOICE_1.O01', [1])]);
    const link = await fileLink(page, 'VOICE_1.O01').elementHandle();
    const decoration = await link.evaluate(one => getComputedStyle(one).textDecorationLine);
    check(decoration === 'none', 'the link is decorated with ' + decoration + ', which hides underscores');
    // The underscore's ink (what changes when it is a space) must not touch
    // the line that marks the link.
    const withUnderscore = await pixelsOf(page, await link.screenshot());
    await link.evaluate(one => { one.textContent = one.textContent.replace('_', ' '); });
    const withSpace = await pixelsOf(page, await link.screenshot());
    const { width, height } = withUnderscore;
    check(withSpace.width === width && withSpace.height === height, 'the link changed its size');
    const brightness = (image, x, y) => {
      const at = 4 * (y * width + x);
      return 0.3 * image.data[at] + 0.59 * image.data[at + 1] + 0.11 * image.data[at + 2];
    };
    const rows = [...Array(height).keys()];
    const columns = [...Array(width).keys()];
    const inkRows = rows.filter(y => columns.some(x => Math.abs(brightness(withUnderscore, x, y) -
                                                                brightness(withSpace, x, y)) > 30));
    const lineRows = rows.filter(y => columns.filter(x => brightness(withUnderscore, x, y) < 160).length > 0.9 * width);
    check(inkRows.length > 0, 'the underscore leaves no ink');
    check(inkRows.every(y => lineRows.every(line => Math.abs(line - y) > 1)),
          'the underscore (rows ' + inkRows + ') touches the link\'s line (rows ' + lineRows + ')');
  } finally {
    await page.context().close();
  }
});

test('Convert all voices: offered once files are given and while no session runs', async () => {
  const disk = makeDisk('convert-shown');
  const page = await openPage();
  try {
    await waitStatus(page, 'Ready');
    check(!await page.isVisible('#convert-all-button'), 'Convert all voices before any file was given');
    await giveFiles(page, '#choose-files', demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Hit key to exit');
    check(!await page.isVisible('#convert-all-button'), 'Convert all voices during the session');
    await endSession(page);
    check(await page.isVisible('#convert-all-button'), 'no Convert all voices after the session');
    check(await page.isEnabled('#convert-all-button'), 'Convert all voices is disabled after the session');
    check(await page.inputValue('#template') === 'demo.o01', 'template field: ' + await page.inputValue('#template'));
    const beside = await page.evaluate(() => {
      const [field, button] = ['#template', '#convert-all-button'].map(s => document.querySelector(s).getBoundingClientRect());
      return Math.abs(field.top - button.top) < field.height && field.right <= button.left;
    });
    check(beside, 'the template field is not beside the button');
    await page.click('#run-again');
    await settled(() => pageScreen(page), 'Hit key to exit');
    check(!await page.isVisible('#convert-all-button'), 'Convert all voices during the second session');
    await endSession(page);
    check(await page.isVisible('#convert-all-button'), 'no Convert all voices after the second session');
  } finally {
    await page.context().close();
  }
});

test('Convert all voices past the cap: not started, and how many images fit', async () => {
  const image = path.join(work, 'cap.img');
  execFileSync(demoGenerator, ['--image', image]);
  const imageSize = fs.statSync(image).size;
  const folder = path.join(work, 'cap-images');
  fs.mkdirSync(folder);
  const names = ['A.img', 'B.img', 'C.img'];
  for (const name of names) fs.copyFileSync(image, path.join(folder, name));
  // The folder itself fits; one save beside it does not, two images and a
  // save do.
  fs.writeFileSync(path.join(folder, 'FILLER.BIN'), '');
  fs.truncateSync(path.join(folder, 'FILLER.BIN'), folderCap - 3 * imageSize - 1000);
  const page = await openPage();
  try {
    await giveFiles(page, '#choose-files', [...names, 'FILLER.BIN'].map(name => path.join(folder, name)));
    await endSession(page);
    const statusBefore = await page.textContent('#status');
    await page.click('#convert-all-button');
    const expected = 'Not started: the 3 floppy images, with room to save one of them, need ' +
                     (folderCap - 1000 + imageSize) + ' bytes, more than the ' + folderCap + ' bytes the page\'s ' +
                     'folder holds. 2 of the 3 images fit: load the page again and give at most 2.';
    const messages = await waitText(page, '#convert-problems', ['Not started']);
    check(messages === expected, 'beside the button: ' + messages);
    await sleep(300);
    check(await page.textContent('#status') === statusBefore, 'the status changed: ' + await page.textContent('#status'));
    check(await page.textContent('#convert-status') === '', 'a conversion ran: ' + await page.textContent('#convert-status'));
    check(!await page.isVisible('#download-converted'), 'converted files offered');
  } finally {
    await page.context().close();
  }
});

test('Convert all voices on the full demo disk, a floppy image and a broken folder: the Linux build\'s files',
     async () => {
  const folder = makeDisk('convert-all', true);
  const image = path.join(folder, 'demo.img');
  execFileSync(demoGenerator, ['--image', image]);
  fs.mkdirSync(path.join(folder, 'BAD'));
  fs.copyFileSync(path.join(folder, 'SETUP.S01'), path.join(folder, 'BAD', 'SETUP.S01'));
  const zip = fflate.zipSync(filesOf(folder));
  const page = await openPage();
  try {
    await giveFiles(page, '#choose-zip', [asUpload('library.zip', zip)]);
    await endSession(page);
    // Every text the progress shows, as it comes.
    await page.evaluate(() => {
      window.progressTexts = [];
      const status = document.getElementById('convert-status');
      new MutationObserver(() => window.progressTexts.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
    await page.click('#convert-all-button');
    await page.waitForFunction(() => document.getElementById('convert-status').textContent.includes('written from') ||
                                     document.getElementById('status').textContent.includes('did not run'),
                               null, { timeout: hangMs });
    const status = await page.textContent('#status');
    check(!status.includes('did not run'), 'the page\'s program refused --all: ' + status);
    const progress = await page.evaluate(() => window.progressTexts);
    // The folder itself by the name of the .zip it came in.
    for (const disk of ['1 of 3 ("library")', '2 of 3 ("BAD")', '3 of 3 ("demo.img")']) {
      check(progress.some(text => text.startsWith('Converting disk ' + disk)), 'no progress for disk ' + disk + ': ' +
            progress.join(' | '));
    }
    // The oracle: the Linux build's --all, itself held to the dialogue by
    // the native tests.
    const linux = linuxConvertAll(folder, ['.', 'BAD', 'demo.img']);
    const inImage = changedInImage(image, path.join(linux.copy, 'demo.img'));
    const expected = { ...linux.files };
    delete expected['demo.img'];
    for (const [name, bytes] of Object.entries(inImage)) expected['demo/' + name] = bytes;
    const summary = linux.lines[linux.lines.length - 1];
    const problemLines = linux.lines.slice(0, -1).filter(line => !line.includes(': wrote '));
    check(problemLines.length > 0 && problemLines.every(line => line.startsWith('tx2velkara: BAD: ')),
          'the Linux build\'s problems: ' + problemLines.join(' | '));
    const shown = await page.textContent('#convert-status');
    check(shown === summary + '.', 'the page shows ' + JSON.stringify(shown) + ', not ' + JSON.stringify(summary));
    const messages = await page.$$eval('#convert-all #convert-problems li', items => items.map(item => item.textContent));
    check(JSON.stringify(messages) === JSON.stringify(problemLines), 'problems shown: ' + messages.join(' | '));
    const above = await page.$$eval('#messages li', items => items.map(item => item.textContent));
    check(above.length === 0, 'problems above the terminal: ' + above.join(' | '));
    const out = await downloadBytes(page, () => page.click('#download-converted'));
    check(out.name === 'tx2velkara-converted.zip', 'the zip is named ' + out.name);
    const files = fflate.unzipSync(out.bytes);
    const groupFiles = Object.keys(files).filter(name => name !== 'demo.img').sort();
    check(JSON.stringify(groupFiles) === JSON.stringify(Object.keys(expected).sort()),
          'the zip holds ' + groupFiles.join(' ') + ', not ' + Object.keys(expected).sort().join(' '));
    for (const name of groupFiles) check(sameBytes(files[name], expected[name]), name + ' differs from the Linux build\'s');
    check(files['demo.img'], 'no updated image in the zip');
    const updated = path.join(work, 'converted.img');
    fs.writeFileSync(updated, files['demo.img']);
    fsckClean(updated);
    const inUpdated = changedInImage(image, updated);
    for (const [name, bytes] of Object.entries(expected)) {
      if (name.startsWith('demo/')) check(sameBytes(inUpdated[name.slice(5)], bytes), name + ' differs in the image');
    }
    check(Object.keys(inUpdated).length === groupFiles.filter(name => name.startsWith('demo/')).length,
          'the image holds ' + Object.keys(inUpdated).join(' '));
    const marks = await page.$$eval('#file-list li[data-change] .mark', items => items.map(item => item.textContent));
    check(marks.length > 0 && marks.every(mark => mark === 'downloaded'), 'marked after the download: ' + marks);
  } finally {
    await page.context().close();
  }
});

// A folder and an image that both get the same group files: "Download all
// new files" gives the image's in a folder named after it, beside the
// folder's, and marks downloaded what the .zip holds.
const collidingDownloads = [
  { what: 'the image\'s name free', extra: {}, imageFolder: 'demo' },
  { what: 'a folder of the image\'s name given', extra: { 'demo/NOTES.TXT': 'notes' }, imageFolder: 'demo-2' },
];

for (const colliding of collidingDownloads) {
  test('Download all new files after Convert all voices on a folder and an image of the same voices, ' +
       colliding.what + ': every new file in the .zip', async () => {
    const folder = makeDisk('new-files-' + colliding.imageFolder);
    const image = path.join(folder, 'demo.img');
    execFileSync(demoGenerator, ['--image', image]);
    for (const [name, text] of Object.entries(colliding.extra)) {
      fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      fs.writeFileSync(path.join(folder, name), text);
    }
    const linux = linuxConvertAll(folder, ['.', 'demo.img']);
    const inImage = changedInImage(image, path.join(linux.copy, 'demo.img'));
    const inFolder = Object.keys(linux.files).filter(name => name !== 'demo.img').sort();
    check(inFolder.length > 0 && JSON.stringify(Object.keys(inImage).sort()) === JSON.stringify(inFolder),
          'the names do not collide: ' + inFolder.join(' ') + ' beside ' + Object.keys(inImage).sort().join(' '));
    const page = await openPage();
    try {
      await giveFiles(page, '#choose-zip', [asUpload('library.zip', fflate.zipSync(filesOf(folder)))]);
      await endSession(page);
      await page.click('#convert-all-button');
      await page.waitForFunction(() => document.getElementById('convert-status').textContent.includes('written from'),
                                 null, { timeout: 60000 });
      const shown = await page.textContent('#convert-status');
      check(shown === linux.lines.at(-1) + '.', 'the conversion ended with ' + JSON.stringify(shown));
      // The image's files are read out of it after the conversion: listed, they are offered.
      const newCount = 2 * inFolder.length + 1;
      await page.waitForFunction(n => document.querySelectorAll('#file-list li[data-change]').length >= n, newCount,
                                 { timeout: 10000 }).catch(() => { /* the checks below show the list */ });
      const out = await downloadBytes(page, () => page.click('#download-new'));
      check(out.name === 'tx2velkara-new-files.zip', 'the zip is named ' + out.name);
      const files = fflate.unzipSync(out.bytes);
      // Each name in the .zip, as the list of files names it.
      const listedAs = name => (name.startsWith(colliding.imageFolder + '/')
        ? 'A:\\' + name.slice(colliding.imageFolder.length + 1) : name);
      const expected = [...inFolder, 'demo.img',
                        ...Object.keys(inImage).map(name => colliding.imageFolder + '/' + name)];
      check(JSON.stringify(Object.keys(files).sort()) === JSON.stringify(expected.sort()),
            'the zip holds ' + Object.keys(files).sort().join(' ') + ', not ' + expected.join(' '));
      for (const name of inFolder) {
        check(sameBytes(files[name], linux.files[name]), name + ' differs from the Linux build\'s');
      }
      for (const [name, bytes] of Object.entries(inImage)) {
        const inZip = colliding.imageFolder + '/' + name;
        check(sameBytes(files[inZip], bytes), inZip + ' differs from the Linux build\'s');
      }
      const updated = path.join(work, 'new-files-' + colliding.imageFolder + '.img');
      fs.writeFileSync(updated, files['demo.img']);
      fsckClean(updated);
      const inUpdated = changedInImage(image, updated);
      check(JSON.stringify(Object.keys(inUpdated).sort()) === JSON.stringify(inFolder) &&
            inFolder.every(name => sameBytes(inUpdated[name], inImage[name])),
            'the image in the zip holds ' + Object.keys(inUpdated).sort().join(' '));
      // Marked downloaded: exactly the files the .zip holds.
      const marks = Object.fromEntries(await page.$$eval('#file-list li[data-change]', items => items.map(item =>
        [item.querySelector('a').textContent, item.querySelector('.mark').textContent])));
      const inZip = Object.keys(files).map(listedAs).sort();
      check(JSON.stringify(Object.keys(marks).sort()) === JSON.stringify(inZip) &&
            Object.values(marks).every(mark => mark === 'downloaded'),
            'marked ' + JSON.stringify(marks) + ' after a zip of ' + inZip.join(' '));
    } finally {
      await page.context().close();
    }
  });
}

// ---- Floppy images dropped ----

// The demo generator's 720K image: FAT12 at 512, two FATs of three sectors,
// the root's 112 entries after them, 1024-byte clusters.
const fatStart = 512;
const fatLength = 3 * 512;
const rootStart = fatStart + 2 * fatLength;
const rootSlots = 112;

// The demo image, with `extra` ({ name: bytes }) copied in by mcopy.
function demoImage(name, extra = {}) {
  const image = path.join(work, name + '-' + Math.random().toString(36).slice(2) + '.img');
  execFileSync(demoGenerator, ['--image', image]);
  for (const [inside, bytes] of Object.entries(extra)) {
    const file = image + '.file';
    fs.writeFileSync(file, bytes);
    execFileSync('mcopy', ['-i', image, file, '::' + inside]);
  }
  return image;
}

function slotOf(bytes, name) {
  const [base, extension = ''] = name.split('.');
  const stored = base.padEnd(8) + extension.padEnd(3);
  for (let slot = rootStart; slot < rootStart + rootSlots * 32; slot += 32) {
    if (String.fromCharCode(...bytes.subarray(slot, slot + 11)) === stored) return slot;
  }
  throw new Failure('no ' + name + ' in the image');
}

function firstCluster(bytes, slot) { return bytes[slot + 26] | (bytes[slot + 27] << 8); }

// Sets the FAT12 entry of `cluster` in both FATs.
function setFatEntry(bytes, cluster, value) {
  for (const fat of [fatStart, fatStart + fatLength]) {
    const at = fat + cluster + (cluster >> 1);
    if (cluster % 2 === 0) {
      bytes[at] = value & 0xff;
      bytes[at + 1] = (bytes[at + 1] & 0xf0) | (value >> 8);
    } else {
      bytes[at] = (bytes[at] & 0x0f) | ((value << 4) & 0xf0);
      bytes[at + 1] = value >> 4;
    }
  }
  return bytes;
}

// What fsck.fat -n reports beyond its version and summary lines ('' for a
// sound image: some faults, a long name's wrong checksum, come with status 0).
function fsckComplaints(bytes) {
  const file = path.join(work, 'checked-' + Math.random().toString(36).slice(2) + '.img');
  fs.writeFileSync(file, bytes);
  try {
    const report = execFileSync(fsckFat, ['-n', file], { encoding: 'utf8', stdio: 'pipe' });
    return report.split('\n').filter(line => line && !line.startsWith('fsck.fat ') &&
                                             !/ files, .* clusters$/.test(line)).join('\n');
  } catch (error) {
    return String(error.stdout || error);
  }
}

function holdsATemporaryEntry(bytes) {
  for (let slot = rootStart; slot < rootStart + rootSlots * 32; slot += 32) {
    if (bytes[slot] !== 0xe5 && String.fromCharCode(...bytes.subarray(slot, slot + 4)) === 'TX2V') return true;
  }
  return false;
}

// Drops `files` ([{ name, bytes }], or { name, size } for zeros made in the
// page) on the page at once.
async function dropFiles(page, files) {
  const transfer = await page.evaluateHandle(list => {
    const data = new DataTransfer();
    for (const file of list) {
      data.items.add(new File([file.bytes ? new Uint8Array(file.bytes) : new Uint8Array(file.size)], file.name));
    }
    return data;
  }, files.map(file => (file.bytes ? { name: file.name, bytes: [...file.bytes] } : file)));
  await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer: transfer });
}

// Every image the runs put in place from now on, as its bytes just before
// the rename: the program's instances are wrapped as the page makes them.
async function recordImageSaves(page) {
  await page.evaluate(() => {
    const make = window.createTx2velkara;
    window.imageSaves = [];
    window.createTx2velkara = async options => {
      const module = await make(options);
      const rename = module.FS.rename;
      module.FS.rename = (from, to) => {
        if (/\.img$/.test(to)) window.imageSaves.push(Array.from(module.FS.readFile(from)));
        return rename.call(module.FS, from, to);
      };
      return module;
    };
  });
}

async function imageSaves(page) {
  return (await page.evaluate(() => window.imageSaves)).map(bytes => new Uint8Array(bytes));
}

// Drops `image` as demo.img (with `extra` files), answers `lines` after the
// introduction and waits for the end; returns the status.
async function imageSession(page, image, lines, extra = []) {
  await dropFiles(page, [{ name: 'demo.img', bytes: image }, ...extra]);
  await settled(() => pageScreen(page), 'Hit key to exit');
  await press(page, 'k');
  await settled(() => pageScreen(page), 'Name of Setup File?');
  for (const line of lines) await typeLine(page, line);
  if (lines.at(-1) !== 'y') {
    await settled(() => pageScreen(page), 'Error somewhere.');
    await press(page, 'x');
  }
  return waitStatus(page, 'ended');
}

async function downloadedImage(page) {
  return (await downloadBytes(page, () => fileLink(page, 'demo.img').click())).bytes;
}

async function changeMarks(page) {
  return page.$$eval('#file-list li[data-change]', items => items.map(item => item.textContent));
}

test('a dropped image: each change is saved once, never with a temporary entry', async () => {
  const image = demoImage('saves', { 'GRAND_PN.O01': 'the old group file' });
  const answers = ['', '1', '', '2', '', '0', 'y'];
  const linux = linuxImageRun(image, 'k' + answers.join('\n') + '\n');
  const page = await openPage();
  try {
    await recordImageSaves(page);
    const status = await imageSession(page, fs.readFileSync(image), answers);
    check(status.includes('The program ended (exit status 0)'), 'status: ' + status);
    const saves = await imageSaves(page);
    check(saves.length === 2, saves.length + ' saves for two group files');
    for (const [i, saved] of saves.entries()) {
      check(fsckComplaints(saved) === '', 'save ' + (i + 1) + ' is not sound:\n' + fsckComplaints(saved));
      check(!holdsATemporaryEntry(saved), 'save ' + (i + 1) + ' holds a temporary entry');
    }
    const out = await downloadedImage(page);
    check(sameBytes(out, saves[1]), 'the image offered is not the last one saved');
    const file = path.join(work, 'saves-out.img');
    fs.writeFileSync(file, out);
    for (const name of ['GRAND_PN.O01', 'STRINGS.O01']) {
      check(sameBytes(fileInImage(file, name), fileInImage(linux, name)), name + ' differs from the Linux build\'s');
    }
  } finally {
    await page.context().close();
  }
});

test('a dropped image: a new entry behind a deleted file\'s long name leaves no stale long name', async () => {
  const image = demoImage('long', { 'A rather long name.o01': 'x'.repeat(1500) });
  const before = new Uint8Array(fs.readFileSync(image));
  // Deleted the DOS way: the short entry marked and its chain freed, the long-name entries left.
  execFileSync('mdel', ['-i', image, '::A rather long name.o01']);
  const bytes = new Uint8Array(fs.readFileSync(image));
  const short = slotOf(before, 'ARATHE~1.O01');
  for (let slot = short - 32; slot >= rootStart && before[slot + 11] === 0x0f; slot -= 32) bytes[slot] = before[slot];
  check(fsckComplaints(bytes) !== '', 'the long name left is no fault to fsck.fat');
  const linux = linuxImageRun(image, demoAnswers);
  const page = await openPage();
  try {
    const status = await imageSession(page, bytes, ['', '2', '', '0', 'y']);
    check(status.includes('The program ended (exit status 0)'), 'status: ' + status);
    const out = await downloadedImage(page);
    check(fsckComplaints(out) === '', 'fsck.fat -n finds:\n' + fsckComplaints(out));
    const file = path.join(work, 'long-out.img');
    fs.writeFileSync(file, out);
    check(sameBytes(fileInImage(file, 'STRINGS.O01'), fileInImage(linux, 'STRINGS.O01')),
          'STRINGS.O01 differs from the Linux build\'s');
  } finally {
    await page.context().close();
  }
});

// A refused run leaves the image byte for byte.
const refusedRuns = [
  {
    what: 'a damaged image (a used cluster marked free): the first write',
    extra: {},
    // SETUP.V01's second cluster would go to the new group file.
    damage: bytes => setFatEntry(bytes, firstCluster(bytes, slotOf(bytes, 'SETUP.V01')) + 1, 0),
    lines: ['', '2', ''],
    reported: 'Device I/O error',
  },
  {
    what: 'a damaged old group file (its chain loops): its replace',
    extra: { 'GRAND_PN.O01': 'g'.repeat(1500) },
    damage: bytes => {
      const first = firstCluster(bytes, slotOf(bytes, 'GRAND_PN.O01'));
      return setFatEntry(bytes, first + 1, first);
    },
    lines: ['', '1', ''],
    reported: 'Device I/O error',
  },
  {
    what: 'a device name for a missing setup file',
    extra: {},
    damage: bytes => bytes,
    lines: ['CON.S01'],
    reported: 'Path/File access error',
  },
  {
    what: 'a device name for a missing template',
    extra: {},
    damage: bytes => bytes,
    lines: ['', '2', 'lpt1.o01'],
    reported: 'Path/File access error',
  },
];

for (const refused of refusedRuns) {
  test('a dropped image, ' + refused.what + ': the error screen, the image unchanged', async () => {
    const bytes = refused.damage(new Uint8Array(fs.readFileSync(demoImage('refused', refused.extra))));
    const page = await openPage();
    try {
      const status = await imageSession(page, bytes, refused.lines);
      check(status.includes('error screen') && status.includes(refused.reported), 'status: ' + status);
      const marks = await changeMarks(page);
      check(marks.length === 0, 'marked: ' + marks.join(' | '));
      check(sameBytes(await downloadedImage(page), bytes), 'the image changed');
    } finally {
      await page.context().close();
    }
  });
}

// A file of a damaged image is offered only if it can be read out whole;
// one that cannot is named in a message with the reason, and the image itself
// stays offered as it was given.
const unreadableFiles = [
  {
    what: 'a chain that loops',
    damage: bytes => {
      const first = firstCluster(bytes, slotOf(bytes, 'SETUP.V01'));
      return setFatEntry(bytes, first + 1, first);
    },
  },
  {
    what: 'a cluster in use marked free',
    damage: bytes => setFatEntry(bytes, firstCluster(bytes, slotOf(bytes, 'SETUP.V01')) + 1, 0),
  },
];

for (const unreadable of unreadableFiles) {
  test('a dropped image whose SETUP.V01 has ' + unreadable.what + ': not offered, and the page says why', async () => {
    const bytes = unreadable.damage(new Uint8Array(fs.readFileSync(demoImage('unreadable'))));
    const page = await openPage();
    try {
      await dropFiles(page, [{ name: 'demo.img', bytes }]);
      const expected = 'A:\\SETUP.V01 could not be read out of demo.img: the image is damaged';
      const messages = await waitText(page, '#messages', [expected]);
      check(messages.includes(expected), 'messages: ' + messages);
      const listed = await listedFiles(page, 3);
      check(JSON.stringify(listed) === JSON.stringify(['A:\\DEMO.O01', 'A:\\SETUP.S01', 'demo.img']),
            'files out: ' + listed.join(' '));
      check(sameBytes(await downloadedImage(page), bytes), 'the image offered is not the one given');
      const marks = await changeMarks(page);
      check(marks.length === 0, 'marked: ' + marks.join(' | '));
    } finally {
      await page.context().close();
    }
  });
}

// Of two images given at once the first by name is drive A:, in whatever
// order they came, and the page says so.
for (const order of [['a.img', 'b.img'], ['b.img', 'a.img']]) {
  test('two images dropped at once, ' + order.join(' then ') + ': the first by name is drive A:', async () => {
    const images = {
      'a.img': new Uint8Array(fs.readFileSync(demoImage('first-by-name', { 'ONLY_A.S01': 'a' }))),
      'b.img': new Uint8Array(fs.readFileSync(demoImage('second-by-name', { 'ONLY_B.S01': 'b' }))),
    };
    const page = await openPage();
    try {
      await dropFiles(page, order.map(name => ({ name, bytes: images[name] })));
      const expected = '"a.img" is drive A:, the first of the 2 images by name; the other ("b.img") is in the ' +
                       'folder for "Convert all voices".';
      const messages = await waitText(page, '#messages', [expected]);
      check(messages.includes(expected), 'messages: ' + messages);
      await settled(() => pageScreen(page), 'Hit key to exit');
      await press(page, 'k');
      const listing = await settled(() => pageScreen(page), 'Name of Setup File?');
      check(/ONLY_A +\.S01/.test(listing) && !/ONLY_B/.test(listing), 'not a listing of a.img:\n' + listing);
      const listed = await listedFiles(page, 6);
      check(JSON.stringify(listed) === JSON.stringify(['A:\\DEMO.O01', 'A:\\ONLY_A.S01', 'A:\\SETUP.S01',
                                                       'A:\\SETUP.V01', 'a.img', 'b.img']),
            'files out: ' + listed.join(' '));
    } finally {
      await page.context().close();
    }
  });
}

test('a dropped image where the folder\'s cap leaves no room for its save: disk full, the image kept', async () => {
  const bytes = new Uint8Array(fs.readFileSync(demoImage('full')));
  const page = await openPage();
  try {
    // Room for the image, not for the new image beside it.
    const filler = { name: 'FILLER.BIN', size: folderCap - bytes.length - 1000 };
    const status = await imageSession(page, bytes, ['', '2', ''], [filler]);
    check(status.includes('error screen') && status.includes('tx2velkara: Disk full (demo.img)'), 'status: ' + status);
    const listed = await listedFiles(page, 5);
    check(JSON.stringify(listed) === JSON.stringify(['A:\\DEMO.O01', 'A:\\SETUP.S01', 'A:\\SETUP.V01',
                                                     'FILLER.BIN', 'demo.img']), 'files: ' + listed.join(' '));
    check(sameBytes(await downloadedImage(page), bytes), 'the image changed');
  } finally {
    await page.context().close();
  }
});

test('a dropped image given again during a run is never saved over by that run', async () => {
  const first = new Uint8Array(fs.readFileSync(demoImage('first')));
  const again = new Uint8Array(fs.readFileSync(demoImage('again', { 'OTHER.S01': 'given again' })));
  const page = await openPage();
  try {
    await recordImageSaves(page);
    await dropFiles(page, [{ name: 'demo.img', bytes: first }]);
    await settled(() => pageScreen(page), 'Hit key to exit');
    await press(page, 'k');
    await settled(() => pageScreen(page), 'Name of Setup File?');
    for (const line of ['', '2', '']) await typeLine(page, line);
    await page.waitForFunction(() => window.imageSaves.length >= 1, null, { timeout: hangMs });
    await dropFiles(page, [{ name: 'demo.img', bytes: again }]);
    await waitText(page, '#messages', ['from the next run on']);
    for (const line of ['1', '']) await typeLine(page, line);
    await settled(() => pageScreen(page), 'Error somewhere.');
    await press(page, 'x');
    const status = await waitStatus(page, 'ended');
    check(status.includes('tx2velkara: Permission denied (demo.img changed on disk)'), 'status: ' + status);
    check(sameBytes(await downloadedImage(page), again), 'the image given again was saved over');
  } finally {
    await page.context().close();
  }
});

// ---- Keyboard, screen reader, phone, the end, one file ----

// The element that has the focus, as a name: its tag and its id or text.
function focused(page) {
  return page.evaluate(() => {
    const one = document.activeElement;
    if (!one || one === document.body) return null;
    if (one.classList.contains('xterm-helper-textarea')) return 'the terminal';
    return one.tagName + ' ' + (one.id || one.textContent.trim());
  });
}

// The names of the elements Tab (or Shift+Tab) goes to from `first` on,
// until the focus leaves the page or comes back.
async function tabOrder(page, first, key) {
  await page.focus(first);
  const order = [await focused(page)];
  for (;;) {
    await page.keyboard.press(key);
    const now = await focused(page);
    if (now === null || order.includes(now)) return order;
    order.push(now);
  }
}

test('keyboard: Tab and Shift+Tab reach every control in order; Shift+Tab leaves the terminal in a session',
     async () => {
  const disk = makeDisk('keyboard');
  const page = await openPage();
  try {
    await waitStatus(page, 'Ready');
    // The file controls are buttons, each opening its chooser by Enter (the
    // inputs' own click, which opens the browser's chooser, recorded here).
    await page.evaluate(() => {
      window.chooserOpened = [];
      for (const input of document.querySelectorAll('input[type=file]')) {
        input.click = () => window.chooserOpened.push(input.id);
      }
    });
    for (const [text, input] of [['Choose files', 'choose-files'], ['Choose a folder', 'choose-folder'],
                                 ['Open a .zip', 'choose-zip'], ['Open a floppy image', 'choose-image']]) {
      await page.focus('button[data-choose="' + input + '"]');
      check(await focused(page) === 'BUTTON ' + text, 'no button "' + text + '": ' + await focused(page));
      await page.keyboard.press('Enter');
      const opened = await page.evaluate(() => window.chooserOpened.splice(0));
      check(JSON.stringify(opened) === JSON.stringify([input]), '"' + text + '" opens the chooser of ' + opened);
    }
    await giveFiles(page, '#choose-files', demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Hit key to exit');
    check(await focused(page) === 'the terminal', 'a session starts with the focus on ' + await focused(page));
    // Shift+Tab goes to the control before the terminal, and the program
    // sees nothing: any key would end its introduction.
    await page.keyboard.press('Shift+Tab');
    check(await focused(page) === 'INPUT screen-reader', 'Shift+Tab in the session went to ' + await focused(page));
    await page.keyboard.press('Tab');
    check(await focused(page) === 'the terminal', 'Tab did not come back to the terminal: ' + await focused(page));
    await sleep(300);
    check((await pageScreen(page)).includes('Hit key to exit'), 'Shift+Tab reached the program');
    await page.keyboard.type('k');
    await settled(() => pageScreen(page), 'Name of Setup File?');
    // Tab is still the line editor's.
    await page.keyboard.press('Tab');
    check(await focused(page) === 'the terminal', 'Tab left the terminal at a question');
    await endSession(page);
    const forward = await tabOrder(page, 'button[data-choose="choose-files"]', 'Tab');
    const expected = ['BUTTON Choose files', 'BUTTON Choose a folder', 'BUTTON Open a .zip',
                      'BUTTON Open a floppy image', 'INPUT screen-reader', 'A DEMO.O01', 'A SETUP.S01', 'A SETUP.V01',
                      'INPUT template', 'BUTTON convert-all-button', 'BUTTON run-again'];
    check(JSON.stringify(forward) === JSON.stringify(expected), 'Tab goes to ' + forward.join(', '));
    const backward = await tabOrder(page, '#run-again', 'Shift+Tab');
    check(JSON.stringify(backward) === JSON.stringify([...expected].reverse()), 'Shift+Tab goes to ' + backward.join(', '));
  } finally {
    await page.context().close();
  }
});

// The text of the browser's accessibility tree under the element `selector`
// (what a screen reader is given), and that element's role and name.
async function accessibleText(page, selector) {
  const session = await page.context().newCDPSession(page);
  try {
    const { root } = await session.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await session.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { node } = await session.send('DOM.describeNode', { nodeId });
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map(one => [one.nodeId, one]));
    const top = nodes.find(one => one.backendDOMNodeId === node.backendNodeId);
    const texts = [];
    const walk = one => {
      if (!one.ignored && one.name && one.name.value) texts.push(one.name.value);
      for (const child of one.childIds || []) if (byId.has(child)) walk(byId.get(child));
    };
    for (const child of top.childIds || []) if (byId.has(child)) walk(byId.get(child));
    return { role: top.role && top.role.value, name: top.name && top.name.value, text: texts.join('\n') };
  } finally {
    await session.detach();
  }
}

test('screen reader mode: by a switch, remembered; the terminal\'s accessibility tree holds the dialogue',
     async () => {
  const disk = makeDisk('screen-reader');
  const page = await openPage();
  try {
    check(!await page.isChecked('#screen-reader'), 'screen reader mode is on at first');
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Name of Setup File?');
    const off = await accessibleText(page, '#terminal');
    check(off.role === 'group' && off.name === 'The program\'s terminal', 'the terminal is ' + JSON.stringify(off));
    check(!off.text.includes('Name of Setup File?'), 'the rows are read out with the mode off');
    await page.check('#screen-reader');
    await until(async () => (await accessibleText(page, '#terminal')).text.includes('Name of Setup File?'));
    const on = await accessibleText(page, '#terminal');
    check(on.text.includes('Name of Setup File?'), 'the accessibility tree holds:\n' + on.text);
    const status = await accessibleText(page, 'footer');
    check(status.text.includes('The program is running'), 'the status line is not in the tree: ' + status.text);
    // Remembered: on again after the page is loaded anew.
    await page.reload();
    await waitStatus(page, 'Ready');
    check(await page.isChecked('#screen-reader'), 'screen reader mode was not remembered');
    check(await page.evaluate(() => terminal.options.screenReaderMode), 'the terminal\'s mode is off after the load');
  } finally {
    await page.context().close();
  }
});

test('a phone (390 x 844): legible text, the cursor and the status line in view, keys as buttons', async () => {
  const disk = makeDisk('phone');
  const page = await openPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    check(!await page.isVisible('#phone-keys'), 'the keys are shown before a session');
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Name of Setup File?');
    await page.tap('#phone-keys [data-key="enter"]');
    await typeLine(page, '2');
    // The cursor behind the template question, past the 60th column.
    await settled(() => pageScreen(page), '(or <cntrl> C to exit): ?');
    await page.evaluate(() => document.getElementById('terminal').scrollIntoView({ block: 'start' }));
    const view = await page.evaluate(() => {
      const box = one => document.querySelector(one).getBoundingClientRect();
      const cursor = document.querySelector('#terminal .xterm-cursor');
      return { fontSize: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
               width: innerWidth, height: innerHeight, scrollWidth: document.documentElement.scrollWidth,
               scroller: box('#terminal-scroller'), terminal: box('#terminal'), status: box('#status'),
               cursor: cursor && cursor.getBoundingClientRect(), column: terminal.buffer.active.cursorX };
    });
    const where = JSON.stringify(view);
    check(view.fontSize >= 10, 'the font is smaller than 10 px: ' + where);
    check(view.scrollWidth <= view.width, 'the page scrolls sideways: ' + where);
    check(view.column > 60 && view.cursor && view.cursor.left >= view.scroller.left &&
          view.cursor.right <= view.scroller.right, 'the cursor is not in view: ' + where);
    check(view.terminal.top < view.height && view.terminal.bottom > 0, 'the terminal is not in view: ' + where);
    check(view.status.top >= 0 && view.status.bottom <= view.height, 'the status line is not in view: ' + where);
    // Enter, Esc and Ctrl-C as buttons beside the terminal.
    await page.tap('#phone-keys [data-key="enter"]');
    await settled(() => pageScreen(page), 'Voice to do by number?', 2);
    await page.keyboard.type('12');
    await settled(() => pageScreen(page), 'Voice to do by number? 12');
    await page.tap('#phone-keys [data-key="escape"]');
    await until(async () => !(await pageScreen(page)).includes('Voice to do by number? 12'));
    check(await focused(page) === 'the terminal', 'a key button took the focus: ' + await focused(page));
    await page.tap('#phone-keys [data-key="ctrl-c"]');
    await settled(() => pageScreen(page), 'Hit any key to return to system');
    await pressUntilEnded(page, 'x');
    check(!await page.isVisible('#phone-keys'), 'the keys are shown after the session');
  } finally {
    await page.context().close();
  }
});

test('the end: the terminal dimmed with no cursor, the end said; an image given after it confirmed', async () => {
  const disk = makeDisk('end');
  const page = await openPage();
  try {
    await giveFiles(page, '#choose-files', demoNames.map(name => path.join(disk, name)));
    await settled(() => pageScreen(page), 'Hit key to exit');
    const alive = await page.evaluate(() => ({
      opacity: getComputedStyle(document.getElementById('terminal')).opacity,
      cursor: document.querySelector('#terminal .xterm-cursor') !== null }));
    check(alive.opacity === '1' && alive.cursor, 'the running terminal looks ' + JSON.stringify(alive));
    await endSession(page);
    await until(() => page.evaluate(() => document.querySelector('#terminal .xterm-cursor') === null));
    const ended = await page.evaluate(() => ({
      opacity: Number(getComputedStyle(document.getElementById('terminal')).opacity),
      cursor: document.querySelector('#terminal .xterm-cursor') !== null,
      note: document.getElementById('end-note').hidden ? null : document.getElementById('end-note').textContent,
      tabStop: document.querySelector('.xterm-helper-textarea').tabIndex }));
    check(ended.opacity < 0.6 && !ended.cursor && ended.tabStop === -1, 'the ended terminal: ' + JSON.stringify(ended));
    check(ended.note && ended.note.startsWith('The program has ended: exit status 0.'), 'the end note: ' + ended.note);
    // The focus stays, so that keys typed on never reach Run again; Tab
    // goes on to the controls after the terminal.
    check(await focused(page) === 'the terminal', 'the focus after the end is on ' + await focused(page));
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    check(await focused(page) === 'A DEMO.O01', 'Tab after the end goes to ' + await focused(page));
    check(await page.evaluate(() => run.ended), 'a key after the end started a run');
    await dropFiles(page, [{ name: 'demo.img', bytes: fs.readFileSync(demoImage('after-end')) }]);
    const messages = await waitText(page, '#messages', ['demo.img']);
    check(messages === '"demo.img" is drive A: of the next run: Run again to start it.', 'messages: ' + messages);
    await page.click('#run-again');
    await settled(() => pageScreen(page), 'Hit key to exit');
    const again = await page.evaluate(() => ({
      dimmed: document.getElementById('terminal').classList.contains('ended'),
      note: !document.getElementById('end-note').hidden }));
    check(!again.dimmed && !again.note, 'the new run looks ended: ' + JSON.stringify(again));
  } finally {
    await page.context().close();
  }
});

test('files with no setup file and no image: a message and no program; Convert all names the folder', async () => {
  const folder = path.join(work, 'photos');
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, 'photo.jpg'), new Uint8Array([0xff, 0xd8, 0xff, 0xe0]));
  const page = await openPage();
  try {
    await waitStatus(page, 'Ready');
    await giveFiles(page, '#choose-folder', folder);
    const message = await waitText(page, '#messages', ['Not started']);
    check(message.startsWith('Not started: none of the files is a setup file (NAME.Sxx) or a floppy image'),
          'messages: ' + message);
    check(await page.evaluate(() => run === null), 'the program was started');
    check((await page.textContent('#status')).includes('Ready'), 'status: ' + await page.textContent('#status'));
    await page.click('#convert-all-button');
    const problems = await waitText(page, '#convert-problems', ['File not found']);
    check(problems === 'tx2velkara: photos: File not found (*.S?? in /disk)', 'beside the button: ' + problems);
  } finally {
    await page.context().close();
  }
});

test('the one-file page from file://, offline: nothing else asked for, the demo session gives the Linux bytes',
     async () => {
  const disk = makeDisk('one-file');
  const file = path.join(webBuild, 'tx2velkara.html');
  const url = 'file://' + file;
  const page = await openPage({ offline: true }, 'about:blank');
  const asked = [];
  page.on('request', request => asked.push(request.url()));
  try {
    await page.goto(url);
    await passIntroduction(page, demoNames.map(name => path.join(disk, name)));
    for (const line of ['', '2', '', '0', 'y']) await typeLine(page, line);
    const status = await waitStatus(page, 'ended');
    check(status.includes('The program ended (exit status 0)'), 'status: ' + status);
    const written = await downloadBytes(page, () => fileLink(page, 'STRINGS.O01').click());
    check(sameBytes(written.bytes, linuxGroupFiles(disk, demoAnswers)['STRINGS.O01']),
          'STRINGS.O01 differs from the Linux build\'s');
    const others = asked.filter(one => one !== url && !/^(data|blob):/.test(one));
    check(others.length === 0, 'the page asked for ' + others.join(' '));
    console.log('    tx2velkara.html: ' + fs.statSync(file).size + ' bytes');
  } finally {
    await page.context().close();
  }
});

test('no errors or warnings in the page\'s console', async () => {
  check(consoleProblems.length === 0, 'the console showed:\n' + consoleProblems.join('\n'));
});

// ---- Running ----

const server = await serve(webBuild);
pageUrl = 'http://127.0.0.1:' + server.address().port + '/';
browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
                                  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [] });
let passed = 0;
let failed = 0;
for (const { name, body } of cases.filter(one => one.name.includes(only))) {
  try {
    await body();
    ++passed;
    console.log('ok    ' + name);
  } catch (error) {
    ++failed;
    console.log('FAIL  ' + name + '\n' + (error instanceof Failure ? error.message : error.stack).replace(/^/gm, '      '));
  }
}
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(passed + ' passed, ' + failed + ' failed');
process.exit(failed === 0 ? 0 : 1);
