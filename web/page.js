// The page around tx2velkara: a folder of files that the program works in,
// a terminal for its dialogue, and a fresh instance of the program for every
// run. Nothing leaves the browser: files come in from the user's own choice
// or drop and go out as downloads. The page is one file that works opened
// from the disk: the terminal (Terminal), the zip code (fflate), the program
// (createTx2velkara and its WebAssembly) and convert_all.js are scripts of
// the same page, and nothing is fetched.
'use strict';

// Where the program runs, in its in-memory file system, and how much it may
// hold. The program's file seam for the page has the same cap and reports the
// room left under it as the free space.
const folderPath = '/disk';
const folderCap = 64 * 1024 * 1024;
const entryCap = 4096;

const folder = new Map();      // path in the folder -> bytes, as the files stand now
const given = new Map();       // path -> bytes as the user gave them
const downloaded = new Map();  // path -> bytes as last downloaded
const seen = new Map();        // path -> its stamp when last read back from a run
let run = null;                // the current run: { module, ended, ... }
let converting = false;        // whether "Convert all voices" is at work
let converted = new Map();     // path in the .zip -> { bytes, offered }: the last conversion's files out

// A floppy image given at the top of the folder is drive A: of the runs, as
// with `--disk` on the command line. The files in its root are offered as
// A:\NAME, read out of the image by the program itself.
let image = null;              // the image's path in the folder
let inImage = new Map();       // name -> bytes, as the image holds them now
let givenInImage = new Map();  // name -> bytes, as the image held them when given
let imageWork = Promise.resolve();
const inImagePrefix = 'A:\\';

const element = id => document.getElementById(id);

// The program is compiled once, when the page loads, from the base64 text
// the page holds; every run is a new instance of it.
function programBytes() {
  const holder = element('program-code');
  const text = atob(holder.textContent.trim());
  holder.textContent = '';
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}
const program = new Promise(resolve => resolve(WebAssembly.compile(programBytes())));

// The name of the folder the files came in (a folder or a .zip), by which
// "Convert all voices" names the folder itself, which the program knows as ".".
let folderName = null;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// ---- Terminal ----

// Below the smallest size, the terminal's box scrolls sideways instead.
const largestFontSize = 15;
const smallestFontSize = 10;

const terminal = new Terminal({
  cols: 80,
  rows: 25,
  cursorBlink: true,
  scrollback: 2000,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, Menlo, "Courier New", monospace',
  fontSize: largestFontSize,
  screenReaderMode: false,
});
terminal.open(element('terminal'));

// Keys: during a session Shift+Tab leaves the terminal (the browser moves
// the focus back, as from any field), so the dialogue never sees it; Tab and
// Esc stay the line editor's. Outside a session the terminal is no Tab stop,
// and both leave it.
terminal.attachCustomKeyEventHandler(event => !(event.key === 'Tab' && (event.shiftKey || !run || run.ended)));
function setTerminalTabStop(on) {
  if (terminal.textarea) terminal.textarea.tabIndex = on ? 0 : -1;
}
setTerminalTabStop(false);

// Screen reader mode: xterm.js's own, which keeps the rows readable and
// announces new output; on or off by the switch, remembered in this browser.
const screenReaderKey = 'tx2velkara.screenReaderMode';
function remembered(key) {
  try { return localStorage.getItem(key); } catch { return null; }
}
function remember(key, value) {
  try { localStorage.setItem(key, value); } catch { /* private windows may refuse: the switch still works */ }
}
const screenReaderSwitch = element('screen-reader');
screenReaderSwitch.checked = remembered(screenReaderKey) === 'on';
terminal.options.screenReaderMode = screenReaderSwitch.checked;
screenReaderSwitch.addEventListener('change', () => {
  terminal.options.screenReaderMode = screenReaderSwitch.checked;
  remember(screenReaderKey, screenReaderSwitch.checked ? 'on' : 'off');
});

// The largest font size where there is room; on a narrower screen a smaller
// one, down to one that stays legible without zoom, so that the 80 columns
// stay in view where they can. Narrower still (a phone), the terminal's own
// box scrolls sideways, the cursor kept in view, and the page does not. The
// terminal redraws in the new size at once.
function fitTerminal() {
  const box = element('terminal');
  const screen = box.querySelector('.xterm-screen');
  const room = () => document.querySelector('main').clientWidth - (box.offsetWidth - screen.offsetWidth);
  const estimate = Math.floor(2 * terminal.options.fontSize * room() / screen.offsetWidth) / 2;
  let size = Math.max(smallestFontSize, Math.min(largestFontSize, estimate));
  terminal.options.fontSize = size;
  while (screen.offsetWidth > room() && size > smallestFontSize) {
    size -= 0.5;
    terminal.options.fontSize = size;
  }
  keepCursorInView();
}

// Scrolls the terminal's box sideways so that the cursor's column and two on
// each side of it are in view.
function keepCursorInView() {
  const scroller = element('terminal-scroller');
  if (scroller.scrollWidth <= scroller.clientWidth) return;
  const screen = element('terminal').querySelector('.xterm-screen');
  const cell = screen.offsetWidth / terminal.cols;
  const origin = screen.getBoundingClientRect().left - scroller.getBoundingClientRect().left + scroller.scrollLeft;
  const left = origin + Math.max(0, terminal.buffer.active.cursorX - 2) * cell;
  const right = origin + Math.min(terminal.cols, terminal.buffer.active.cursorX + 3) * cell;
  if (left < scroller.scrollLeft) scroller.scrollLeft = left;
  else if (right > scroller.scrollLeft + scroller.clientWidth) scroller.scrollLeft = right - scroller.clientWidth;
}
terminal.onCursorMove(keepCursorInView);
fitTerminal();
window.addEventListener('resize', fitTerminal);
document.fonts.ready.then(fitTerminal);

function typed(bytes) {
  if (!run || run.ended) return;
  run.keys.push(...bytes);
  if (run.waiter) run.waiter();
}
terminal.onData(text => typed(encoder.encode(text)));
terminal.onBinary(text => typed(Array.from(text, c => c.charCodeAt(0) & 0xff)));

// The keys a phone's keyboard lacks, as buttons beside the terminal. A tap
// leaves the focus where it was, so that a phone keeps its keyboard open.
const phoneKeys = { 'ctrl-c': [0x03], escape: [0x1b], enter: [0x0d] };
for (const button of element('phone-keys').querySelectorAll('button')) {
  button.addEventListener('mousedown', event => event.preventDefault());
  button.addEventListener('click', () => typed(phoneKeys[button.dataset.key]));
}

// A session's look: the terminal alive, its keys beside it, and a Tab stop;
// or ended, dimmed with no cursor and `note` said under it.
function showSession(running, note) {
  const box = element('terminal');
  box.classList.toggle('ended', !running && note !== undefined);
  terminal.options.disableStdin = !running;
  terminal.options.cursorBlink = running;
  if (!running && note !== undefined) terminal.write('\x1b[?25l');
  setTerminalTabStop(running);
  element('phone-keys').hidden = !running;
  element('end-note').hidden = running || note === undefined;
  if (note !== undefined) element('end-note').textContent = note;
}

// The host side of one run: the program asks for keys and writes its output.
function pageTerminalFor(thisRun) {
  const take = capacity => Uint8Array.from(thisRun.keys.splice(0, capacity));
  return {
    read(capacity, timeoutMs) {
      readBack(thisRun);
      if (thisRun.keys.length > 0) return Promise.resolve(take(capacity));
      if (timeoutMs === 0) return Promise.resolve(null);
      // What the program waits for, said once for each time it changes.
      const waitingFor = thisRun.sawErrorScreen
        ? 'The program shows its error screen: press a key in the terminal to end it.'
        : 'The program is running: answer its questions in the terminal.';
      if (thisRun.waitingFor !== waitingFor) {
        thisRun.waitingFor = waitingFor;
        setStatus(waitingFor);
      }
      return new Promise(resolve => {
        const timer = timeoutMs > 0 ? setTimeout(() => { thisRun.waiter = null; resolve(null); }, timeoutMs) : null;
        thisRun.waiter = () => {
          clearTimeout(timer);
          thisRun.waiter = null;
          resolve(take(capacity));
        };
      });
    },
    write(bytes) {
      terminal.write(bytes);
      // The error screen's first line tells the page that the run ended
      // there (the exit status alone is 1 also when the screen failed).
      const recent = thisRun.tail + decoder.decode(bytes);
      if (recent.includes('Error somewhere.')) thisRun.sawErrorScreen = true;
      thisRun.tail = recent.slice(-40);
    },
  };
}

// ---- Runs ----

function setStatus(text) { element('status').textContent = text; }

// A fresh instance of the program, on the module compiled at load.
async function instance(options) {
  const compiled = await program;
  return createTx2velkara({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then(receive);
      return {};
    },
    print: text => console.log(text),
    ...options,
  });
}

// main's argument vector in the instance's memory.
function argumentsIn(module, args) {
  const pointers = args.map(text => {
    const bytes = encoder.encode(text + '\0');
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    return at;
  });
  const vector = module._malloc((pointers.length + 1) * 4);
  module.HEAP32.set([...pointers, 0], vector >> 2);
  return vector;
}

// The files in the image's root, copied out by an instance of their own:
// only those read out whole. Those that could not be read come as `unread`,
// name -> why.
async function filesInImage(bytes) {
  const module = await instance({ printErr: text => console.log(text) });
  module.FS.writeFile('/image', bytes);
  module.FS.mkdir('/files');
  module.ccall('copyImageFiles', 'number', ['string', 'string', 'string'], ['/image', '/files', '/unread']);
  const files = new Map();
  for (const name of module.FS.readdir('/files')) {
    if (name !== '.' && name !== '..') files.set(name, module.FS.readFile('/files/' + name));
  }
  files.unread = new Map();
  if (module.FS.analyzePath('/unread').exists) {
    for (const line of decoder.decode(module.FS.readFile('/unread')).split('\n')) {
      const tab = line.indexOf('\t');
      if (tab > 0) files.unread.set(line.slice(0, tab), line.slice(tab + 1));
    }
  }
  return files;
}

// Names each file of the image at `path` that could not be read out, once
// for as long as it stays unread.
function showUnread(path, files, before) {
  for (const [name, reason] of files.unread) {
    if (before.get(name) === reason) continue;
    showMessage(inImagePrefix + name + ' could not be read out of ' + path + ': ' + reason);
  }
}

// Reads the image's files again, one reading after the other; the first
// reading of a given image is what later ones are compared with.
function readImage(asGiven) {
  const path = image;
  const bytes = folder.get(path);
  imageWork = imageWork.then(() => filesInImage(bytes)).then(files => {
    if (path !== image) return;
    showUnread(path, files, asGiven ? new Map() : inImage.unread || new Map());
    if (asGiven) givenInImage = files;
    inImage = files;
    showFiles();
  }, error => showMessage('The files in ' + visible(path) + ' could not be read: ' + error + '.'));
}

function makeFolders(fs, path) {
  let at = folderPath;
  for (const part of path.split('/').slice(0, -1)) {
    at += '/' + part;
    if (!fs.analyzePath(at).exists) fs.mkdir(at);
  }
}

function copyIn(thisRun, path, bytes) {
  const fs = thisRun.module.FS;
  makeFolders(fs, path);
  fs.writeFile(folderPath + '/' + path, bytes);
  seen.set(path, stamp(fs, folderPath + '/' + path));
}

// What tells a file's contents apart without reading them: a replaced file
// is a new node, a written one has a new size or time.
function stampOf(info) { return info.ino + '/' + info.size + '/' + info.mtime.getTime(); }

function stamp(fs, fullPath) { return stampOf(fs.stat(fullPath)); }

// Calls `visit(path, fullPath, info)` for every file under the folder of an
// instance's file system.
function walkFolder(fs, visit) {
  const walk = (full, relative) => {
    for (const name of fs.readdir(full)) {
      if (name === '.' || name === '..') continue;
      const path = relative ? relative + '/' + name : name;
      const info = fs.stat(full + '/' + name);
      if (fs.isDir(info.mode)) walk(full + '/' + name, path);
      else if (fs.isFile(info.mode)) visit(path, full + '/' + name, info);
    }
  };
  walk(folderPath, '');
}

// Brings the folder of the run back into the page's copy: new and changed
// files read, removed ones dropped.
function readBack(thisRun) {
  if (!thisRun.module) return;
  const fs = thisRun.module.FS;
  const found = new Set();
  let imageChanged = false;
  try {
    walkFolder(fs, (path, fullPath, info) => {
      found.add(path);
      const now = stampOf(info);
      if (seen.get(path) !== now || !folder.has(path)) {
        folder.set(path, fs.readFile(fullPath));
        seen.set(path, now);
        if (path === image) imageChanged = true;
      }
    });
  } catch (error) {
    return;  // the instance has gone
  }
  for (const path of [...folder.keys()]) {
    if (!found.has(path)) folder.delete(path);
  }
  if (imageChanged) readImage(false);
  showFiles();
}

function endRun(thisRun, status, reason) {
  if (thisRun.ended) return;
  readBack(thisRun);
  thisRun.ended = true;
  if (thisRun.waiter) thisRun.waiter();
  let text;
  let how;
  if (reason !== undefined) {
    text = 'The program stopped: ' + reason + '.';
    how = 'it stopped (' + reason + ')';
  } else if (thisRun.sawErrorScreen) {
    text = 'The program ended on its error screen (exit status ' + status + ').';
    how = 'on its error screen (exit status ' + status + ')';
  } else {
    text = 'The program ended (exit status ' + status + ').';
    how = 'exit status ' + status;
  }
  if (thisRun.errors.length > 0) text += ' It reported: ' + thisRun.errors.join(' ');
  setStatus(text + ' Run again to start over with the same folder.');
  // The focus stays where it is: keys typed on after the end must not land
  // on Run again. Tab goes on from the terminal to the controls after it.
  showSession(false, 'The program has ended: ' + how + '. Its keys do nothing now; Run again starts it anew.');
  element('run-again').hidden = false;
  showConvertAll();
}

// Whether the folder holds something the program can start on: a setup
// file anywhere, or a floppy image.
function holdsADisk() {
  return [...folder.keys()].some(path => isImage(path) || /\.s..$/i.test(path.split('/').pop()));
}

async function startRun() {
  if (folder.size === 0) {
    setStatus('Add the floppy\'s files to start: with an empty folder the program could only show its error screen.');
    return;
  }
  element('run-again').hidden = true;
  showSession(true);
  const thisRun = { module: null, ended: false, keys: [], waiter: null, waitingFor: null, tail: '',
                    sawErrorScreen: false, errors: [] };
  run = thisRun;
  showConvertAll();
  terminal.reset();
  terminal.focus();
  setStatus('Starting the program…');
  try {
    const module = await instance({
      pageTerminal: pageTerminalFor(thisRun),
      printErr: text => thisRun.errors.push(text),
      onAbort: what => endRun(thisRun, undefined, String(what)),
    });
    thisRun.module = module;
    module.FS.mkdir(folderPath);
    seen.clear();
    for (const [path, bytes] of folder) copyIn(thisRun, path, bytes);
    module.FS.chdir(folderPath);
    // Called this way, the program's end is a promise of its exit status
    // also after it has waited for keys.
    const args = ['tx2velkara', ...(image ? ['--disk', image] : [])];
    const status = await module.ccall('main', 'number', ['number', 'number'],
                                      [args.length, argumentsIn(module, args)], { async: true });
    endRun(thisRun, status);
  } catch (error) {
    endRun(thisRun, undefined, String(error));
  }
}

element('run-again').addEventListener('click', () => {
  clearMessages();
  startRun();
});

// ---- Convert all voices ----

// The conversion is offered once there are files and while no session runs.
function showConvertAll() {
  element('convert-all').hidden = folder.size === 0 || (run !== null && !run.ended);
  element('convert-all-button').disabled = converting;
  element('template').disabled = converting;
}

function showProgress(done, count, totals, now) {
  const progress = element('convert-progress');
  progress.hidden = false;
  progress.max = count;
  progress.value = done;
  element('convert-status').textContent = (now ? 'Converting disk ' + (done + 1) + ' of ' + count + ' (' +
    visible(now) + '); so far ' : done + ' of ' + count + ' disks done; ') + totals.written + ' group files written, ' +
    totals.problems + ' problems.';
}

// One disk in an instance of its own: the program converts every voice of it
// (`--all`) in a copy of the folder, and its end is awaited, so that the page
// shows the progress between disks. An image's run gets the image and the
// files beside it that are no image (a template may come from there); a
// folder's run gets the whole folder, so that the cap holds as in a session.
// Returns the lines the program wrote, its exit status or why it stopped,
// and the files it wrote or changed.
async function convertDisk(disk, template) {
  const lines = [];
  let abort;
  const aborted = new Promise(resolve => { abort = resolve; });
  const module = await instance({
    printErr: text => lines.push(...text.split('\n').filter(line => line !== '')),
    onAbort: what => abort({ reason: String(what) }),
  });
  const fs = module.FS;
  fs.mkdir(folderPath);
  const stamps = new Map();
  for (const [path, bytes] of folder) {
    if (disk.image && path !== disk.path && isImage(path)) continue;
    makeFolders(fs, path);
    fs.writeFile(folderPath + '/' + path, bytes);
    stamps.set(path, stamp(fs, folderPath + '/' + path));
  }
  fs.chdir(folderPath);
  const args = ['tx2velkara', '--all', '--template', template, disk.path];
  const end = await Promise.race([
    module.ccall('main', 'number', ['number', 'number'], [args.length, argumentsIn(module, args)], { async: true })
      .then(status => ({ status }), error => ({ reason: String(error) })),
    aborted]);
  const changes = new Map();
  try {
    walkFolder(fs, (path, fullPath, info) => {
      if (stamps.get(path) !== stampOf(info)) changes.set(path, fs.readFile(fullPath));
    });
  } catch (error) {
    end.reason = end.reason || String(error);
  }
  return { ...end, lines, changes };
}

// The files of an image that the conversion wrote or changed, each under the
// image's own folder in the .zip out.
async function convertedInImage(path, before, after, taken) {
  const [was, now] = [await filesInImage(before), await filesInImage(after)];
  const base = folderForImage(path, taken);
  for (const [name, bytes] of [...now].sort(([a], [b]) => (a < b ? -1 : 1))) {
    if (same(was.get(name), bytes)) continue;
    converted.set(base + '/' + name, { bytes, offered: path === image ? inImagePrefix + name : null });
  }
}

// The program's lines about the folder itself begin so.
const dotPrefix = 'tx2velkara: .: ';

// A disk as the page names it: the folder itself by the name of the folder or
// .zip it came in, every other by its path.
function nameOfDisk(path) {
  return path === '.' ? (folderName || 'the page\'s folder') : path;
}

async function convertAll() {
  if (converting || (run && !run.ended)) return;
  clearMessages();
  element('convert-problems').replaceChildren();
  const room = roomProblem(folder, folderCap);
  if (room) {
    showConvertProblem('Not started: the ' + room.images + ' floppy images, with room to save one of them, need ' +
                room.needed + ' bytes, more than the ' + folderCap + ' bytes the page\'s folder holds. ' + room.fit +
                ' of the ' + room.images + ' images fit: load the page again and give at most ' + room.fit + '.');
    return;
  }
  const template = element('template').value || defaultTemplate;
  const disks = disksOf([...folder.keys()]);
  const totals = { written: 0, disks: 0, problems: 0 };
  const before = new Map();  // path -> bytes before the conversion (undefined for a new file)
  converting = true;
  converted = new Map();
  element('run-again').hidden = true;
  element('download-converted').hidden = true;
  showConvertAll();
  setStatus('Converting all voices with the template ' + visible(template) + '…');
  let refusal = null;
  let singular = false;
  for (const [done, disk] of disks.entries()) {
    const name = nameOfDisk(disk.path);
    showProgress(done, disks.length, totals, name);
    await new Promise(resolve => setTimeout(resolve, 0));  // shown before the program takes over
    let end;
    try {
      end = await convertDisk(disk, template);
    } catch (error) {
      end = { reason: String(error), lines: [], changes: new Map() };
    }
    if (end.status === 2) {
      refusal = end.lines.join(' ');
      break;
    }
    for (const [path, bytes] of end.changes) {
      if (!before.has(path)) before.set(path, folder.get(path));
      folder.set(path, bytes);
    }
    let summed = false;
    for (const line of end.lines) {
      const summary = summaryOf(line);
      if (!summary) {
        showConvertProblem(disk.path === '.' && line.startsWith(dotPrefix)
          ? 'tx2velkara: ' + name + ': ' + line.slice(dotPrefix.length) : line);
        continue;
      }
      singular = singular || summary.singular;
      totals.written += summary.written;
      totals.disks += summary.disks;
      totals.problems += summary.problems;
      summed = true;
    }
    if (!summed) {
      showConvertProblem('tx2velkara: ' + name + ': the program stopped without its summary (' +
                  (end.reason !== undefined ? end.reason : 'exit status ' + end.status) + ')');
      totals.disks += 1;
      totals.problems += 1;
    }
    showFiles();
  }
  const taken = pathsAndFolders(folder.keys());
  for (const path of [...before.keys()].sort()) {
    const bytes = folder.get(path);
    if (same(before.get(path), bytes)) continue;
    converted.set(path, { bytes, offered: path });
    if (isImage(path) && before.get(path)) {
      try {
        await convertedInImage(path, before.get(path), bytes, taken);
      } catch (error) {
        showConvertProblem('The files in ' + visible(path) + ' could not be read: ' + error + '.');
      }
    }
  }
  if (before.has(image)) readImage(false);
  converting = false;
  element('convert-progress').hidden = true;
  if (refusal !== null) {
    element('convert-status').textContent = '';
    setStatus('Convert all voices did not run: the program refused its command line (' + refusal + ').');
  } else {
    element('convert-status').textContent = summaryLine(totals, singular) + '.';
    setStatus('Convert all voices ended: ' + summaryLine(totals, singular) +
              (totals.problems > 0 ? ', listed beside its button' : '') +
              '. Run again for a session on the same folder.');
  }
  element('download-converted').hidden = converted.size === 0;
  element('run-again').hidden = !run || !run.ended;
  showConvertAll();
  showFiles();
}

element('template').value = defaultTemplate;
element('convert-all-button').addEventListener('click', convertAll);

element('download-converted').addEventListener('click', () => {
  const entries = {};
  for (const [path, { bytes, offered: as }] of converted) {
    entries[path] = bytes;
    if (as) downloaded.set(as, bytes);
  }
  download('tx2velkara-converted.zip', fflate.zipSync(entries));
  showFiles();
});

// ---- Files in ----

// A problem with the files given (red), or with `kind` 'note' a word that
// is none.
function showMessage(text, kind) {
  const item = document.createElement('li');
  item.textContent = text;
  if (kind) item.className = kind;
  element('messages').append(item);
}

// A problem of "Convert all voices", beside its button.
function showConvertProblem(text) {
  const item = document.createElement('li');
  item.textContent = text;
  element('convert-problems').append(item);
}

// The messages are about the files last given, or the run before this one.
function clearMessages() { element('messages').replaceChildren(); }

// Why a path from a zip or a folder cannot be taken, or null when it can.
// The names are untrusted: they must stay inside the folder and be names a
// person can see.
function refusalOf(path) {
  if (path === '') return 'an empty name';
  if (/[\x00-\x1f\x7f]/.test(path)) return 'a control character in the name';
  if (path.startsWith('/') || /^[A-Za-z]:/.test(path)) return 'an absolute path';
  if (path.includes('\\')) return 'a backslash in the name';
  for (const part of path.split('/')) {
    if (part === '') return 'an empty folder name in the path';
    if (part === '.' || part === '..') return 'a "' + part + '" in the path';
  }
  return null;
}

function visible(name) { return JSON.stringify(name); }

// The files of a batch whose names can be taken; the others are named in a
// message each.
function safeOnly(batch) {
  const taken = [];
  for (const file of batch) {
    const refusal = refusalOf(file.path);
    if (refusal) {
      showMessage('Refused ' + visible(file.path) + ': ' + refusal + '.');
    } else {
      taken.push(file);
    }
  }
  return taken;
}

// A name cannot be a file and a folder at once: of the files of a batch,
// those that clash with the folder as it stands or with one before them in
// the batch are named in a message each. A file given again in a later batch
// replaces the one in the folder.
function clashFreeOnly(batch) {
  const files = new Set(folder.keys());
  const folders = new Set();
  const foldersOf = path => path.split('/').slice(0, -1).map((_, i, parts) => parts.slice(0, i + 1).join('/'));
  for (const path of files) for (const above of foldersOf(path)) folders.add(above);
  const inBatch = new Set();
  const taken = [];
  for (const file of batch) {
    const above = foldersOf(file.path);
    const fileAbove = above.find(name => files.has(name));
    let clash = null;
    if (fileAbove !== undefined) clash = visible(fileAbove) + ' came first as a file';
    else if (folders.has(file.path)) clash = visible(file.path) + ' came first as a folder';
    else if (inBatch.has(file.path)) clash = 'the name came twice, and the first is taken';
    if (clash) {
      showMessage('Refused ' + visible(file.path) + ': ' + clash + '.');
      continue;
    }
    taken.push(file);
    files.add(file.path);
    inBatch.add(file.path);
    for (const name of above) folders.add(name);
  }
  return taken;
}

// Takes a batch of { path, bytes } into the folder, within the cap, refusing
// unsafe and clashing names; starts the first run once there are files.
function addFiles(batch) {
  if (batch.length === 0) {
    // After a refusal its message says why nothing came.
    if (element('messages').childElementCount > 0) return;
    showMessage('No files came with that: the program needs the floppy\'s files (in an empty folder it could ' +
                'only show its error screen).');
    return;
  }
  const taken = clashFreeOnly(safeOnly(batch));
  const after = new Map(folder);
  for (const file of taken) after.set(file.path, file.bytes);
  let total = 0;
  for (const bytes of after.values()) total += bytes.length;
  if (after.size > entryCap || total > folderCap) {
    showMessage('Not added: the folder would hold ' + after.size + ' files of ' + total + ' bytes, more than the ' +
                entryCap + ' files or ' + folderCap + ' bytes the page takes.');
    return;
  }
  for (const file of taken) {
    folder.set(file.path, file.bytes);
    given.set(file.path, file.bytes);
    if (run && !run.ended && run.module) copyIn(run, file.path, file.bytes);
  }
  // Of the images given at once, the first by name is drive A:, whatever
  // order they came in.
  const images = taken.map(file => file.path).filter(path => /^[^/]+\.im[ga]$/i.test(path)).sort();
  if (images.length > 0) {
    image = images[0];
    readImage(true);
    if (images.length > 1) {
      showMessage(visible(image) + ' is drive A:, the first of the ' + images.length + ' images by name; the ' +
                  (images.length > 2 ? 'others (' : 'other (') + images.slice(1).map(visible).join(', ') + ') ' +
                  (images.length > 2 ? 'are' : 'is') + ' in the folder for "Convert all voices".');
    }
    if (run && !run.ended) showMessage(visible(image) + ' is drive A: from the next run on.', 'note');
    if (run && run.ended) showMessage(visible(image) + ' is drive A: of the next run: Run again to start it.', 'note');
  }
  showFiles();
  if (taken.length === 0 || run) return;
  if (holdsADisk()) {
    startRun();
  } else {
    // The program would only say so after its introduction, in the status.
    showMessage('Not started: none of the files is a setup file (NAME.Sxx) or a floppy image (.img, .ima), ' +
                'so the program would find nothing to convert. Add the floppy\'s files.');
  }
}

// The paths of a chosen or dropped folder lose the folder's own name: its
// contents are the disk.
function withoutTop(path) { return path.split('/').slice(1).join('/'); }

async function bytesOf(file) { return new Uint8Array(await file.arrayBuffer()); }

// Unpacks a zip within the cap, counting the bytes as they come out, so that
// a small zip that would unpack to gigabytes is stopped early. A single folder
// holding everything is taken as the disk itself.
function unpackZip(name, data) {
  const files = [];
  let total = 0;
  let failure = null;
  const unzip = new fflate.Unzip();
  unzip.register(fflate.UnzipInflate);
  unzip.onfile = entry => {
    if (failure) return;
    if (entry.name.endsWith('/')) return;  // a folder of its own
    if (files.length >= entryCap) {
      failure = 'it holds more than ' + entryCap + ' files';
      return;
    }
    const chunks = [];
    const file = { path: entry.name, bytes: null };
    files.push(file);
    entry.ondata = (error, chunk, final) => {
      if (failure) return;
      if (error) {
        failure = visible(entry.name) + ' cannot be unpacked (' + error.message + ')';
        return;
      }
      total += chunk.length;
      if (total > folderCap) {
        failure = 'it unpacks to more than ' + folderCap + ' bytes';
        entry.terminate();
        return;
      }
      chunks.push(chunk);
      if (final) {
        const bytes = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
        let at = 0;
        for (const c of chunks) { bytes.set(c, at); at += c.length; }
        file.bytes = bytes;
      }
    };
    if (entry.compression !== 0 && entry.compression !== 8) {
      failure = visible(entry.name) + ' uses a compression the page cannot unpack';
      return;
    }
    entry.start();
  };
  try {
    unzip.push(data, true);
  } catch (error) {
    failure = failure || 'it is not a readable zip (' + error.message + ')';
  }
  if (!failure && files.some(f => f.bytes === null)) failure = 'it ends in the middle of a file';
  if (failure) {
    showMessage('Not unpacked ' + visible(name) + ': ' + failure + '.');
    return [];
  }
  const safe = safeOnly(files);
  const tops = new Set(safe.map(f => f.path.split('/')[0]));
  if (tops.size === 1 && safe.every(f => f.path.includes('/'))) {
    folderName = [...tops][0];
    for (const f of safe) f.path = withoutTop(f.path);
  } else if (safe.length > 0) {
    folderName = name.replace(/\.zip$/i, '');
  }
  return safe;
}

async function takeChosen(fileList, fromFolder) {
  clearMessages();
  const batch = [];
  for (const file of fileList) {
    if (fromFolder && file.webkitRelativePath) folderName = file.webkitRelativePath.split('/')[0];
    if (fromFolder) {
      batch.push({ path: withoutTop(file.webkitRelativePath || file.name), bytes: await bytesOf(file) });
    } else if (/\.zip$/i.test(file.name)) {
      batch.push(...unpackZip(file.name, await bytesOf(file)));
    } else {
      batch.push({ path: file.name, bytes: await bytesOf(file) });
    }
  }
  addFiles(batch);
}

// The buttons open the file choosers, which are no controls of their own.
for (const button of document.querySelectorAll('[data-choose]')) {
  button.addEventListener('click', () => element(button.dataset.choose).click());
}
for (const [id, fromFolder] of [['choose-files', false], ['choose-folder', true], ['choose-zip', false],
                                ['choose-image', false]]) {
  element(id).addEventListener('change', async event => {
    await takeChosen(event.target.files, fromFolder);
    event.target.value = '';
  });
}

// Every file under a dropped folder, with paths inside it.
async function entriesUnder(directory, prefix, out) {
  const reader = directory.createReader();
  for (;;) {
    const some = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (some.length === 0) return;
    for (const entry of some) {
      const path = prefix ? prefix + '/' + entry.name : entry.name;
      if (entry.isDirectory) {
        await entriesUnder(entry, path, out);
      } else {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
        out.push({ path, bytes: await bytesOf(file) });
      }
    }
  }
}

const dropZone = element('drop-zone');
for (const target of [dropZone, element('terminal')]) {
  target.addEventListener('dragover', event => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
  target.addEventListener('dragleave', () => dropZone.classList.remove('over'));
  target.addEventListener('drop', async event => {
    event.preventDefault();
    dropZone.classList.remove('over');
    clearMessages();
    const items = [...event.dataTransfer.items].filter(item => item.kind === 'file');
    const entries = items.map(item => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    const files = items.map(item => item.getAsFile());
    const batch = [];
    for (let i = 0; i < items.length; ++i) {
      if (entries[i] && entries[i].isDirectory) {
        folderName = entries[i].name;
        await entriesUnder(entries[i], '', batch);
      } else if (files[i] && /\.zip$/i.test(files[i].name)) {
        batch.push(...unpackZip(files[i].name, await bytesOf(files[i])));
      } else if (files[i]) {
        batch.push({ path: files[i].name, bytes: await bytesOf(files[i]) });
      }
    }
    addFiles(batch);
  });
}

// ---- Files out ----

function same(a, b) {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// The files offered: the folder's, and the image's as A:\NAME.
function offered() {
  const all = new Map(folder);
  for (const [name, bytes] of inImage) all.set(inImagePrefix + name, bytes);
  return all;
}

function givenOf(path) {
  return path.startsWith(inImagePrefix) ? givenInImage.get(path.slice(inImagePrefix.length)) : given.get(path);
}

function changeOf(path, bytes) {
  const was = givenOf(path);
  if (was === undefined) return 'new';
  return same(was, bytes) ? null : 'changed';
}

function newFiles() {
  return [...offered()].filter(([path, bytes]) => changeOf(path, bytes) !== null).sort(([a], [b]) => (a < b ? -1 : 1));
}

function notDownloaded() { return newFiles().filter(([path, bytes]) => !same(downloaded.get(path), bytes)); }

function fileName(path) { return path.split(/[/\\]/).pop(); }

function download(name, bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function showFiles() {
  const list = element('file-list');
  list.replaceChildren();
  const files = offered();
  for (const path of [...files.keys()].sort()) {
    const bytes = files.get(path);
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = '#';
    link.textContent = path;
    link.title = 'Download ' + path;
    link.addEventListener('click', event => {
      event.preventDefault();
      download(fileName(path), bytes);
      downloaded.set(path, bytes);
      showFiles();
    });
    item.append(link, ' (' + bytes.length + ' bytes)');
    // A new or changed file says so until it is downloaded as it is now.
    const change = changeOf(path, bytes);
    if (change) {
      const mark = document.createElement('span');
      mark.className = 'mark';
      mark.textContent = same(downloaded.get(path), bytes) ? 'downloaded' : change;
      item.append(mark);
      item.dataset.change = change;
    }
    list.append(item);
  }
  element('no-files').hidden = folder.size > 0;
  element('download-new').disabled = newFiles().length === 0;
  showConvertAll();
}

// The new files as they go into the .zip of "Download all new files": the
// folder's under their paths, the image's in a folder named after the image,
// as the converted files go out, so that none of the image's names can hide
// one of the folder's.
function newFilesOut() {
  const files = newFiles();
  const imageFolder = files.some(([path]) => path.startsWith(inImagePrefix))
    ? folderForImage(image, pathsAndFolders(folder.keys())) : null;
  return files.map(([path, bytes]) => ({
    path, bytes,
    inZip: path.startsWith(inImagePrefix) ? imageFolder + '/' + path.slice(inImagePrefix.length) : path,
  }));
}

element('download-new').addEventListener('click', () => {
  const files = newFilesOut();
  const entries = {};
  for (const { inZip, bytes } of files) entries[inZip] = bytes;
  download('tx2velkara-new-files.zip', fflate.zipSync(entries));
  // Marked downloaded: only what the .zip holds as it stands.
  for (const { path, inZip, bytes } of files) if (entries[inZip] === bytes) downloaded.set(path, bytes);
  showFiles();
});

window.addEventListener('beforeunload', event => {
  if (notDownloaded().length === 0) return;
  event.preventDefault();
  event.returnValue = '';
});

program.then(() => { if (!run) setStatus('Ready: add the floppy\'s files to start.'); },
             error => setStatus('The program could not be loaded: ' + error + '.'));
