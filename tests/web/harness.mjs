// What the penwick-web tests and the page benchmark share: the static
// server, Debian's chromium driven headless (software WebGL, no browser
// download), pages waited on until their frame is drawn, PNG pictures
// decoded by the browser itself, and the picture comparison.
import { spawn, execFileSync } from 'node:child_process';
import { once } from 'node:events';
import { createRequire } from 'node:module';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

// puppeteer-core comes from the lock file's install (PENWICK_WEB_NODE, set by
// the test command), not from a copy beside the sources.
const nodeDir = process.env.PENWICK_WEB_NODE;
if (!nodeDir) throw new Error('PENWICK_WEB_NODE (the folder holding node_modules/puppeteer-core) is not set');
const require = createRequire(resolve(nodeDir, 'package.json'));
const puppeteer = require('puppeteer-core');

export const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

export const chromiumArgs = [
  '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
];

export async function launch(extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.PENWICK_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...chromiumArgs, ...extraArgs],
  });
}

// `node web/serve.mjs` on a free port; resolves to {url, stop()}.
export async function serve(site, mounts = {}) {
  const args = [resolve(sourceDir, 'web/serve.mjs'), site, '--stop-with-stdin'];
  for (const [name, dir] of Object.entries(mounts)) args.push('--mount', `${name}=${dir}`);
  // Its stdin is ours: a test that dies takes the server with it.
  const child = spawn(process.execPath, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const [line] = await Promise.race([
    once(child.stdout, 'data'),
    once(child, 'exit').then(() => { throw new Error('the server did not start'); }),
  ]);
  return { url: String(line).trim(), stop: () => child.kill() };
}

// A page at `url`, waited on until it has drawn its first frame of the
// URL's settings or has failed to load; page errors are collected.
export async function openPage(browser, url, { width = 1000, height = 700 } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.goto(url);
  await page.waitForFunction(() => window.penwick || document.getElementById('message').textContent, { timeout: 20000 });
  if (new URL(url).searchParams.has('model')) {
    await page.waitForFunction(() => document.body.dataset.ready === '1' || document.body.dataset.failed === '1',
                               { timeout: 20000 });
  }
  return page;
}

// Waits for the next two animation frames: what was changed is drawn.
export async function frames(page, n = 2) {
  await page.evaluate((count) => new Promise((done) => {
    const step = (left) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  }), n);
}

// The canvas as {width, height, rgb} (rows from the top).
export async function canvasRgb(page) {
  const r = await page.evaluate(() => {
    const { width, height, rgb } = window.penwick.readRgb();
    let s = '';
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width, height, rgb: btoa(s) };
  });
  return { width: r.width, height: r.height, rgb: Buffer.from(r.rgb, 'base64') };
}

// A PNG decoded by the browser, as {width, height, rgb}.
export async function decodePng(page, bytes) {
  const r = await page.evaluate(async (b64) => {
    const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([data], { type: 'image/png' }),
                                           { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const rgba = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const rgb = new Uint8Array(bitmap.width * bitmap.height * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
    }
    let s = '';
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width: bitmap.width, height: bitmap.height, rgb: btoa(s) };
  }, Buffer.from(bytes).toString('base64'));
  return { width: r.width, height: r.height, rgb: Buffer.from(r.rgb, 'base64') };
}

// How two pictures of one size differ: the share of pixels with a channel
// more than `levels` apart, and the share of `a` that is not the clear
// colour (a comparison of two empty pictures proves nothing).
export function compare(a, b, levels = 16) {
  if (a.width !== b.width || a.height !== b.height) {
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  }
  const pixels = a.width * a.height;
  let over = 0, drawn = 0;
  for (let i = 0; i < pixels * 3; i += 3) {
    const d = Math.max(Math.abs(a.rgb[i] - b.rgb[i]), Math.abs(a.rgb[i + 1] - b.rgb[i + 1]),
                       Math.abs(a.rgb[i + 2] - b.rgb[i + 2]));
    if (d > levels) ++over;
    if (a.rgb[i] !== 0 || a.rgb[i + 1] !== 0 || a.rgb[i + 2] !== 128) ++drawn;
  }
  return { over: over / pixels, drawn: drawn / pixels };
}

// Runs a program of the desktop build; its output, or the failure with it.
export function run(program, args) {
  return execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}
