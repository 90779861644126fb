// Makes the page as one file: the template with every style sheet and script
// it names put inside it, so that the page works opened from the disk, where
// a browser loads nothing else. A script of type application/octet-stream
// (the program's WebAssembly) goes in as base64, which the page decodes.
//
//   node make_page.mjs TEMPLATE OUT NAME=PATH...
//
// Each NAME the template refers to (href= or src=) is read from its PATH; a
// name without one is an error, so that the page never refers to a file.
import fs from 'node:fs';

const [template, out, ...pairs] = process.argv.slice(2);
if (!template || !out) {
  console.error('usage: node make_page.mjs TEMPLATE OUT NAME=PATH...');
  process.exit(2);
}
const sources = new Map(pairs.map(pair => {
  const at = pair.indexOf('=');
  return [pair.slice(0, at), pair.slice(at + 1)];
}));

function read(name) {
  const file = sources.get(name);
  if (file === undefined) {
    console.error('make_page: the template refers to ' + name + ', which has no NAME=PATH');
    process.exit(1);
  }
  return fs.readFileSync(file);
}

// A script or style ends at the first "</script" or "</style", and "<!--"
// changes how the rest of a script is read: none may be inside.
function inlined(name, text, closing) {
  for (const bad of ['<!--', closing]) {
    if (text.toLowerCase().includes(bad)) {
      console.error('make_page: ' + name + ' holds "' + bad + '", which would end or change its element');
      process.exit(1);
    }
  }
  // A map file would be asked for by a browser's developer tools.
  return text.replace(/^\/[/*]# sourceMappingURL=.*$/gm, '');
}

const linkForm = /<link rel="stylesheet" href="([^"]+)">/g;
const scriptForm = /<script([^>]*) src="([^"]+)"([^>]*)><\/script>/g;
let page = fs.readFileSync(template, 'utf8');
const left = /\s(?:src|href)="(?!data:|#)[^"]*"/.exec(page.replace(linkForm, '').replace(scriptForm, ''));
if (left) {
  console.error('make_page: the template refers to a file in a way this cannot put inside: ' + left[0]);
  process.exit(1);
}
page = page.replace(linkForm,
                    (_, name) => '<style>\n' + inlined(name, read(name).toString('utf8'), '</style') + '\n</style>');
page = page.replace(scriptForm, (_, before, name, after) => {
  const attributes = before + after;
  if (attributes.includes('type="application/octet-stream"')) {
    return '<script' + attributes + '>' + read(name).toString('base64') + '</script>';
  }
  return '<script' + attributes + '>\n' + inlined(name, read(name).toString('utf8'), '</script') + '\n</script>';
});
fs.writeFileSync(out, page);
