// Finishes the web page's folder after the Emscripten build (tools/build-web runs it):
//   - every file but index.html and sw.js named after its contents (NAME.HASH.EXT), so that a
//     file's address never shows other contents and can be kept for good, and index.html naming
//     them, with each download's size beside its preload link for the progress bar;
//   - the icons (icon-32, icon-192, icon-512), drawn from the plate, fork and knife of the
//     program's own instructions picture, and the web app manifests (the demonstration's and the
//     kiosk's);
//   - the service worker (sw.js) with the build's version and the list of its files with their
//     SHA-256 hashes, which it checks each copy it keeps against;
//   - the page's own scripts (page.js, loader.js, sw.js) minified (terser: compressed, local
//     names shortened).
//
//   node web/finish-site.mjs SITE_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

// Debian's node-terser (tools/setup-deps --web), found through NODE_PATH as tools/build-web sets it.
const { minify } = createRequire(import.meta.url)('terser');

const site = process.argv[2];
if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
  console.error('usage: node web/finish-site.mjs SITE_DIR (a folder with the built index.html)');
  process.exit(2);
}
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// The files named after their contents (besides the icons and manifests made here).
const kNamedByContents = ['page.css', 'page.js', 'loader.js', 'cafe-orsa.js', 'cafe-orsa.wasm', 'cafe-orsa.data', 'ink-model.bin', 'tour.script'];
// The scripts minified: the page's own, and the program's (Emscripten's output, which its own
// minifier leaves a fifth larger).
const kMinified = ['page.js', 'loader.js', 'cafe-orsa.js'];
// The icons: picture, the rectangle of it to take (x, y, width, height) and the sizes made.
const kIconPicture = 'resources/pictures/instructions.png';
const kIconArea = [200, 30, 240, 116];
const kIconSizes = [32, 192, 512];

// ---- PNG reading (grey, 1 to 8 bits, as the pictures are) and writing (8-bit grey) ----

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function readGreyPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0, depth = 0, type = 0;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const kind = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (type !== 0 || body[12] !== 0) throw new Error(`${file}: not a grey non-interlaced PNG`);
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = Math.ceil((width * depth) / 8);
  const bpp = Math.max(1, depth / 8);
  const rows = [];
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 255;
    }
    rows.push(line);
    prev = line;
  }
  const max = (1 << depth) - 1;
  const grey = new Float64Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const bit = x * depth;
      const v = (rows[y][bit >> 3] >> (8 - depth - (bit & 7))) & max;
      grey[y * width + x] = v / max;
    }
  }
  return { width, height, grey };
}

function writeGreyPng(file, size, grey) {
  const raw = Buffer.alloc(size * (size + 1));
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) raw[y * (size + 1) + 1 + x] = Math.round(grey[y * size + x] * 255);
  }
  const chunk = (kind, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(kind, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // 8 bits of grey
  fs.writeFileSync(
    file,
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', ihdr),
      chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
      chunk('IEND', Buffer.alloc(0)),
    ]),
  );
}

// An icon: the ink of the picture's area, trimmed to its ink (paper all round), centred on white paper with a margin, its
// size brought down by averaging the picture's pixels under each icon pixel.
function makeIcon(picture, area, size) {
  const [ax, ay, aw, ah] = area;
  let x0 = ax + aw, y0 = ay + ah, x1 = ax, y1 = ay;
  for (let y = ay; y < ay + ah; ++y) {
    for (let x = ax; x < ax + aw; ++x) {
      if (picture.grey[y * picture.width + x] < 0.5) {
        x0 = Math.min(x0, x);
        y0 = Math.min(y0, y);
        x1 = Math.max(x1, x + 1);
        y1 = Math.max(y1, y + 1);
      }
    }
  }
  const side = Math.max(x1 - x0, y1 - y0) / 0.8; // a tenth of paper on every side
  const left = (x0 + x1) / 2 - side / 2, top = (y0 + y1) / 2 - side / 2;
  const at = (x, y) => (x < x0 || y < y0 || x >= x1 || y >= y1 ? 1 : picture.grey[y * picture.width + x]);
  const icon = new Float64Array(size * size);
  const step = side / size;
  const samples = Math.max(1, Math.ceil(step * 2));
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      let sum = 0;
      for (let sy = 0; sy < samples; ++sy) {
        for (let sx = 0; sx < samples; ++sx) {
          const px = Math.floor(left + (x + (sx + 0.5) / samples) * step);
          const py = Math.floor(top + (y + (sy + 0.5) / samples) * step);
          sum += at(px, py);
        }
      }
      icon[y * size + x] = sum / (samples * samples);
    }
  }
  return icon;
}

// ---- The site ----

const read = (name) => fs.readFileSync(path.join(site, name));
const write = (name, bytes) => fs.writeFileSync(path.join(site, name), bytes);
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// Every file but index.html and sw.js is renamed after its contents: NAME.HASH.EXT. A file that
// names others (index.html, the manifests) is written once those have their names.
const names = new Map(); // the file's plain name -> its name in the site
function nameByContents(plain, bytes) {
  const dot = plain.lastIndexOf('.');
  const named = `${plain.slice(0, dot)}.${sha256(bytes).slice(0, 16)}${plain.slice(dot)}`;
  write(named, bytes);
  if (fs.existsSync(path.join(site, plain))) fs.rmSync(path.join(site, plain));
  names.set(plain, named);
  return named;
}

const picture = readGreyPng(path.join(root, kIconPicture));
for (const size of kIconSizes) {
  writeGreyPng(path.join(site, `icon-${size}.png`), size, makeIcon(picture, kIconArea, size));
  nameByContents(`icon-${size}.png`, read(`icon-${size}.png`));
}
// The page's own scripts, minified.
async function minified(text) {
  const out = await minify(text, { ecma: 2020, compress: { passes: 2 }, mangle: true, format: { comments: false } });
  return Buffer.from(out.code + '\n');
}
for (const name of kMinified) write(name, await minified(read(name).toString('utf8')));
for (const name of kNamedByContents) nameByContents(name, read(name));

// Two manifests: the demonstration, and the kiosk for a stand (its start address has ?kiosk,
// so the installed app starts as the kiosk); index.html?kiosk links the second one.
function manifest(kiosk) {
  return JSON.stringify(
    {
      id: kiosk ? './index.html?kiosk' : './index.html',
      name: kiosk ? 'Le Cafe Orsa (kiosk)' : 'Le Cafe Orsa',
      short_name: kiosk ? 'Orsa kiosk' : 'Cafe Orsa',
      description: kiosk
        ? 'The pen tablet demonstration as a kiosk for a stand: a fresh visit for every visitor, the tour when nobody is there.'
        : 'A self-running demonstration of a pen tablet: a restaurant menu to order from with the pen.',
      start_url: kiosk ? './index.html?kiosk' : './index.html',
      scope: './',
      display: 'fullscreen',
      orientation: 'landscape',
      background_color: '#202020',
      theme_color: '#202020',
      icons: kIconSizes
        .filter((s) => s >= 192)
        .map((s) => ({ src: names.get(`icon-${s}.png`), sizes: `${s}x${s}`, type: 'image/png', purpose: 'any' })),
    },
    null,
    2,
  ) + '\n';
}
nameByContents('manifest.webmanifest', Buffer.from(manifest(false)));
nameByContents('manifest-kiosk.webmanifest', Buffer.from(manifest(true)));

// The build's name: a hash of all its files' names, which are their contents'.
const version = sha256([...names.values()].sort().join('\n')).slice(0, 12);

let html = read('index.html').toString('utf8');
html = html.replace(/<(link|script|meta)\b[^>]*>/g, (tag) => {
  let out = tag.replace(/\b(href|src|content|data-kiosk)="([^"]+)"/g, (attr, key, value) =>
    names.has(value) ? `${key}="${names.get(value)}"` : attr,
  );
  const file = /\bdata-file="[^"]*"[^>]*\bhref="([^"]+)"|\bhref="([^"]+)"[^>]*\bdata-file="/.exec(out);
  if (file) out = out.replace(/>$/, ` data-size="${read(file[1] || file[2]).length}">`);
  return out;
});
html = html.replace('<meta name="orsa-version" content="">', `<meta name="orsa-version" content="${version}">`);
for (const plain of names.keys()) {
  if (new RegExp(`["/]${plain.replace(/[.]/g, '\\.')}["?]`).test(html)) throw new Error(`index.html still names ${plain}`);
}
write('index.html', html);

// The service worker keeps every file of the build, each checked against its hash.
const files = ['index.html', ...names.values()].sort().map((name) => ({ url: name, sha256: sha256(read(name)) }));
let worker = read('sw.js').toString('utf8');
worker = worker.replace("const VERSION = '';", `const VERSION = '${version}';`);
worker = worker.replace('const FILES = [];', `const FILES = ${JSON.stringify(files)};`);
write('sw.js', await minified(worker));
console.log(`the site's version is ${version}`);
