// The rules of "Convert all voices" that need no page: which disks of the
// folder the program is given, whether the folder has room for the run, how
// the program's lines are read, and where an image's group files go in the
// .zip out. The page (page.js, in the same page) runs the program once per
// disk with these.
'use strict';

const defaultTemplate = 'demo.o01';

function isImage(path) { return /\.im[ga]$/i.test(path); }

// A setup file names the folder it is in as a disk of its own.
function isSetupFile(path) { return /\.s..$/i.test(path.split('/').pop()); }

function folderOf(path) {
  const at = path.lastIndexOf('/');
  return at < 0 ? '.' : path.slice(0, at);
}

// The disks, in the order they are converted: every folder that holds a setup
// file ('.' for the folder itself, first), then every floppy image, each by
// its path in the folder. With neither, the folder itself, so that the
// program says what it lacks.
function disksOf(paths) {
  const folders = new Set();
  const images = [];
  for (const path of paths) {
    if (isImage(path)) images.push(path);
    else if (isSetupFile(path)) folders.add(folderOf(path));
  }
  const byName = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
  const ordered = [...folders].sort((a, b) => (a === '.' ? -1 : b === '.' ? 1 : byName(a, b)));
  const disks = [...ordered.map(path => ({ path, image: false })),
                 ...images.sort(byName).map(path => ({ path, image: true }))];
  return disks.length > 0 ? disks : [{ path: '.', image: false }];
}

// An image is saved beside itself before it replaces the old one, so the run
// needs the room of the largest image on top of the folder. Returns null when
// that fits under `cap`, or else how much is needed and how many of the
// images (in the order they are converted) fit with the other files.
function roomProblem(files, cap) {
  let total = 0;
  let others = 0;
  const images = [];
  for (const [path, bytes] of files) {
    total += bytes.length;
    if (isImage(path)) images.push([path, bytes.length]);
    else others += bytes.length;
  }
  const largest = images.reduce((most, [, size]) => Math.max(most, size), 0);
  if (total + largest <= cap) return null;
  images.sort(([a], [b]) => (a < b ? -1 : 1));
  let fit = 0;
  let used = others;
  let most = 0;
  for (const [, size] of images) {
    most = Math.max(most, size);
    if (used + size + most > cap) break;
    used += size;
    ++fit;
  }
  return { needed: total + largest, images: images.length, fit };
}

const summaryForm = /^tx2velkara: (\d+) group files? written from (\d+) disks?; (\d+) problems?$/;

// The summary's three figures, and whether it says "1 disk" (rather than
// "1 disks"), or null for any other line.
function summaryOf(line) {
  const found = summaryForm.exec(line);
  return found ? { written: Number(found[1]), disks: Number(found[2]), problems: Number(found[3]),
                   singular: / 1 disk;/.test(line) } : null;
}

// The totals in the program's own summary form: with `singular`, a count of
// one takes the singular word, as the program's lines did.
function summaryLine(totals, singular = false) {
  const counted = (count, word) => count + ' ' + word + (count === 1 && singular ? '' : 's');
  return 'tx2velkara: ' + counted(totals.written, 'group file') + ' written from ' + counted(totals.disks, 'disk') +
         '; ' + counted(totals.problems, 'problem');
}

// The folder in the .zip out for the files of `imagePath`: its name without
// .img/.ima, beside it, with -2, -3... when that is already a name in `taken`
// (the paths in the .zip and the folders above them).
function folderForImage(imagePath, taken) {
  const base = imagePath.replace(/\.im[ga]$/i, '');
  for (let n = 1; ; ++n) {
    const name = n === 1 ? base : base + '-' + n;
    if (!taken.has(name)) {
      taken.add(name);
      return name;
    }
  }
}

// Every path of `paths` and every folder above one.
function pathsAndFolders(paths) {
  const all = new Set();
  for (const path of paths) {
    const parts = path.split('/');
    for (let i = 1; i <= parts.length; ++i) all.add(parts.slice(0, i).join('/'));
  }
  return all;
}
