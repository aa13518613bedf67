// penwick-web in a real headless browser against the desktop programs:
// pictures against penwick-shot, the viewer's drag and key rules, the
// inspector's frame slider and controller against its script shots, drops
// of files, a missing companion, a damaged file, repeated loads, save PNG
// and the exported glb against penwick-export's.
//
//   node --test page_test.mjs   with PENWICK_WEB_NODE, PENWICK_WEB_SITE and
//   PENWICK_BUILD (the desktop build folder) set by the test command.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { gzipSync } from 'node:zlib';

import { canvasRgb, compare, decodePng, frames, launch, openPage, run, serve, sourceDir } from './harness.mjs';
import { glbParts, withoutImages } from './glb_parts.mjs';

const build = process.env.PENWICK_BUILD;
const site = process.env.PENWICK_WEB_SITE;
const sampleDir = join(build, 'sample');
const sample = join(sampleDir, 'tinker.mdl');
const shotProgram = join(build, 'tools/penwick-shot');
const exportProgram = join(build, 'tools/penwick-export');
const inspectProgram = join(build, 'inspect/penwick-inspect');
const work = mkdtempSync(join(tmpdir(), 'penwick-web-test-'));
const sampleFiles = ['tinker.mdl', 'tinkerT.mdl', 'tinker01.mdl'];

// The limit within which the browser's rasteriser and llvmpipe agree: no
// more than 0.1 % of pixels more than 16 levels apart.
const kMaxDiffering = 0.001;

let browser, server;

before(async () => {
  server = await serve(site, { models: sampleDir });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.stop();
  rmSync(work, { recursive: true, force: true });
});

function pageUrl(query) {
  return `${server.url}?${query}`;
}

let shots = 0;
async function shot(page, args) {
  const out = join(work, `shot${++shots}.png`);
  run(shotProgram, [sample, '-o', out, ...args]);
  return decodePng(page, readFileSync(out));
}

function assertClose(got, want, what) {
  const d = compare(got, want);
  assert.ok(d.drawn > 0.05, `${what}: the page drew almost nothing (${d.drawn})`);
  assert.ok(d.over <= kMaxDiffering, `${what}: ${(d.over * 100).toFixed(3)} % of pixels differ by more than 16 levels`);
}

function viewPage(query) {
  return openPage(browser, pageUrl(`model=models/tinker.mdl&panels=0&info=0&${query}`));
}

describe('pictures', () => {
  // Sequences with and without blends, the one in the group file (scan),
  // bodies, turns and a frame between frames; the sample's chrome visor is
  // in every picture.
  const cases = [
    ['frame=0&size=512,512', []],
    ['sequence=aim&frame=7.5&body=3&size=512,512', ['--sequence', 'aim', '--frame', '7.5', '--body', '3']],
    ['sequence=3&frame=20&turn=100,-60&size=512,512', ['--sequence', '3', '--frame', '20', '--turn', '100', '-60']],
    ['sequence=walk&frame=40&body=2&turn=180,-80&size=400,400',
     ['--sequence', 'walk', '--frame', '40', '--body', '2', '--turn', '180', '-80', '--size', '400', '400']],
    ['sequence=wave&frame=10&size=320,240', ['--sequence', 'wave', '--frame', '10', '--size', '320', '240']],
  ];
  for (const [query, args] of cases) {
    test(query, async () => {
      const page = await viewPage(query);
      assert.equal(await page.evaluate(() => document.body.dataset.ready), '1');
      assert.equal(await page.$eval('#message', (e) => e.textContent), '');
      assertClose(await canvasRgb(page), await shot(page, args), query);
      // The companions were fetched beside the model, by the loader's names.
      const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
      for (const f of sampleFiles) assert.ok(fetched.includes(`/models/${f}`), `${f} was not fetched`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('a companion the server lacks is named as the viewer names it', async () => {
    const lonely = join(work, 'lonely');
    mkdirSync(lonely, { recursive: true });
    copyFileSync(sample, join(lonely, 'tinker.mdl'));
    const other = await serve(site, { lonely });
    try {
      const page = await openPage(browser, `${other.url}?model=lonely/tinker.mdl&frame=0`);
      assert.equal(await page.$eval('#message', (e) => e.textContent), 'unable to open lonely/tinkerT.mdl');
      assert.equal(await page.evaluate(() => document.body.dataset.failed), '1');
      await page.close();
    } finally {
      other.stop();
    }
  });

  test('a URL setting the model lacks is reported', async () => {
    const page = await viewPage('sequence=nope&frame=0&size=64,64');
    assert.equal(await page.$eval('#message', (e) => e.textContent),
                 "sequence: no sequence 'nope' (the model has 5)");
    await page.close();
  });
});

describe('viewer input', () => {
  test('a right drag turns as penwick-shot --turn shows it', async () => {
    const page = await viewPage('frame=4&size=512,512');
    await page.mouse.move(100, 100);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(120, 110);
    await page.mouse.move(140, 125);
    await page.mouse.up({ button: 'right' });
    await page.mouse.move(300, 300);  // after the release: no change
    await frames(page);
    const view = await page.evaluate(() => window.penwick.core.view());
    assert.equal(view.turn_y, 275);
    assert.equal(view.turn_x, -65);
    assertClose(await canvasRgb(page), await shot(page, ['--frame', '4', '--turn', '275', '-65']), 'turned');
    await page.close();
  });

  test('left drag pans, middle drag and the wheel zoom, keys as the viewer', async () => {
    const page = await openPage(browser, pageUrl('model=models/tinker.mdl&panels=0&frame=0&size=512,512'));
    const view = () => page.evaluate(() => window.penwick.core.view());
    const f32 = (x) => Math.fround(x);
    await page.mouse.move(200, 200);
    await page.mouse.down({ button: 'left' });
    await page.mouse.move(250, 170);
    await page.mouse.up({ button: 'left' });
    let v = await view();
    assert.equal(v.pan_x, f32(0.002 * 50));
    assert.equal(v.pan_y, f32(-0.5 + 0.002 * 30));  // the model follows the pointer up
    await page.mouse.down({ button: 'middle' });
    await page.mouse.move(260, 100);  // only horizontal movement zooms
    await page.mouse.up({ button: 'middle' });
    v = await view();
    assert.equal(v.zoom_z, f32(-2 + 0.05 * 10));
    await page.mouse.wheel({ deltaY: -100 });  // up: closer, as x
    await page.keyboard.press('z');
    await page.keyboard.press('z');
    v = await view();
    assert.equal(v.zoom_z, f32(f32(f32(f32(-2 + 0.05 * 10) + 0.05) - 0.05) - 0.05));

    const info = () => page.evaluate(() => window.penwick.core.infoRows());
    await page.keyboard.press('n');
    await page.keyboard.press('n');
    await page.keyboard.press('p');
    await page.keyboard.press('b');
    await page.keyboard.press('B');  // upper case does nothing
    await frames(page);
    const rows = await info();
    // The overlay shows the rows as the information window stacks them, the
    // sequence name lowest.
    assert.deepEqual(await page.$$eval('#info-rows div', (ds) => ds.map((d) => d.textContent)), [...rows].reverse());
    assert.equal(rows[0], 'Current Sequencename: walk');
    assert.equal(rows[2], 'Current Body: 1');
    assert.equal(rows[3], 'Total amount of different bodies: 4');
    // Back to the start view: the picture is penwick-shot's of that sequence and body.
    await page.evaluate(() => window.penwick.core.call('reset_view'));
    await frames(page);
    assertClose(await canvasRgb(page), await shot(page, ['--sequence', 'walk', '--body', '1']), 'after keys');
    await page.close();
  });

  test('one finger turns, two fingers pan and pinch', async () => {
    const page = await viewPage('frame=0&size=512,512');
    const touch = (type, points) => page.evaluate((t, pts) => {
      const c = document.getElementById('canvas');
      const touches = pts.map(([x, y], i) => new Touch({ identifier: i, target: c, clientX: x, clientY: y }));
      c.dispatchEvent(new TouchEvent(t, { touches, changedTouches: touches, cancelable: true, bubbles: true }));
    }, type, points);
    await touch('touchstart', [[100, 100]]);
    await touch('touchmove', [[130, 90]]);
    await touch('touchend', []);
    let v = await page.evaluate(() => window.penwick.core.view());
    assert.equal(v.turn_y, 265);
    assert.equal(v.turn_x, -100);
    await touch('touchstart', [[100, 100], [200, 100]]);
    await touch('touchmove', [[110, 120], [230, 120]]);  // midpoint +20,+20; spread +20
    await touch('touchend', []);
    v = await page.evaluate(() => window.penwick.core.view());
    assert.equal(v.pan_x, Math.fround(0.002 * 20));
    assert.equal(v.pan_y, Math.fround(-0.5 - 0.002 * 20));
    assert.equal(v.zoom_z, Math.fround(-2 + 0.05 * 20));
    await page.close();
  });
});

describe('inspector panels', () => {
  test('the frame slider and a controller as the inspector script shoots them', async () => {
    const page = await openPage(browser, pageUrl('model=models/tinker.mdl&frame=0&size=512,512&info=0'));
    const set = (id, value) => page.evaluate((i, v) => {
      const e = document.getElementById(i);
      e.value = v;
      e.dispatchEvent(new Event('input'));
    }, id, value);
    await set('frame', 12.5);
    await set('controller-0', 31);
    await page.select('#part-4', '1');
    await frames(page);
    assert.equal(await page.evaluate(() => window.penwick.core.call('frame_now')), 12.5);
    // -90 .. 90 in 255 steps: 31 is kept as setting 171, 171 * 180 / 255 - 90.
    assert.equal(await page.$eval('#controller-0-value', (e) => e.textContent), '30.706');
    const script = join(work, 'panels.txt');
    const out = join(work, 'inspect.png');
    writeFileSync(script, `pause\nframe 12.5\ncontroller 0 31\nbody 4 1\nshot ${out} 512 512\n`);
    run(inspectProgram, [sample, '--script', script]);
    assertClose(await canvasRgb(page), await decodePng(page, readFileSync(out)), 'panels');
    await page.close();
  });
});

// A drop as the browser hands it over: a DataTransfer of File objects.
async function drop(page, files) {
  const payload = files.map(({ name, bytes }) => ({ name, data: Buffer.from(bytes).toString('base64') }));
  const answered = await page.evaluate(() => window.penwick.openings());
  await page.evaluate(async (list) => {
    const dt = new DataTransfer();
    for (const { name, data } of list) {
      dt.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
    }
    const area = document.getElementById('view-area');
    area.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, payload);
  await page.waitForFunction((n) => window.penwick.openings() > n, { timeout: 10000 }, answered);
  await frames(page);
}

const sampleBytes = (name) => ({ name, bytes: readFileSync(join(sampleDir, name)) });

describe('opening files', () => {
  test('a drop of the three sample files shows the model', async () => {
    const page = await openPage(browser, pageUrl('size=512,512&info=0'));
    // Dropped in another order: the main file is found by the companions' names.
    await drop(page, ['tinker01.mdl', 'tinkerT.mdl', 'tinker.mdl'].map(sampleBytes));
    assert.equal(await page.$eval('#message', (e) => e.textContent), '');
    assert.equal(await page.evaluate(() => window.penwick.core.text(window.penwick.core.call('model_path'))),
                 'tinker.mdl');
    await page.click('#play');  // pause
    await page.evaluate(() => window.penwick.core.call('set_frame', 6));
    await page.evaluate(() => window.penwick.core.call('choose_sequence', 3));  // from the group file
    await page.evaluate(() => window.penwick.core.call('set_frame', 6));
    await frames(page);
    assertClose(await canvasRgb(page), await shot(page, ['--sequence', '3', '--frame', '6']), 'dropped');
    await page.close();
  });

  test('a folder dropped from disk and files from the picker show the model with the settings kept', async () => {
    const page = await viewPage('sequence=aim&frame=7.5&body=3&turn=200,-70&size=256,256');
    const folder = join(work, 'tinker folder');
    mkdirSync(folder, { recursive: true });
    for (const f of sampleFiles) writeFileSync(join(folder, f), readFileSync(join(sampleDir, f)));
    // A drop as the browser makes it from the desktop: the folder's path.
    const cdp = await page.createCDPSession();
    const data = { items: [], files: [folder], dragOperationsMask: 1 };
    const box = await (await page.$('#canvas')).boundingBox();
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', { type, x: box.x + 20, y: box.y + 20, data });
    }
    const shownPath = () => page.evaluate(() => window.penwick.core.text(window.penwick.core.call('model_path')));
    await page.waitForFunction(() => window.penwick.openings() === 1, { timeout: 10000 });
    assert.equal(await shownPath(), 'tinker folder/tinker.mdl');
    assert.equal(await page.$eval('#message', (e) => e.textContent), '');
    assert.equal(await page.evaluate(() => window.penwick.core.call('texture_count')), 0);  // uploaded, released
    // As the inspector's reload: sequence, frame, body and view stay.
    await frames(page);
    assertClose(await canvasRgb(page), await shot(page, ['--sequence', 'aim', '--frame', '7.5', '--body', '3', '--turn',
                                                         '200', '-70', '--size', '256', '256']), 'kept');

    const picker = await page.$('#picker');
    await picker.uploadFile(...['tinker01.mdl', 'tinker.mdl', 'tinkerT.mdl'].map((f) => join(sampleDir, f)));
    await page.waitForFunction(() => window.penwick.openings() === 2, { timeout: 10000 });
    assert.equal(await shownPath(), 'tinker.mdl');
    assert.equal(await page.$eval('#message', (e) => e.textContent), '');
    await page.close();
  });

  test('the main file alone names the missing companion', async () => {
    const page = await openPage(browser, pageUrl('size=64,64'));
    await drop(page, [sampleBytes('tinker.mdl')]);
    assert.equal(await page.$eval('#message', (e) => e.textContent), 'unable to open tinkerT.mdl');
    await drop(page, [sampleBytes('tinker.mdl'), sampleBytes('tinkerT.mdl')]);
    assert.equal(await page.$eval('#message', (e) => e.textContent), 'unable to open tinker01.mdl');
    await page.close();
  });

  test('a truncated file is refused and the last good model stays', async () => {
    const page = await viewPage('frame=5&size=256,256');
    const before = await canvasRgb(page);
    const cut = sampleBytes('tinker.mdl');
    cut.bytes = cut.bytes.subarray(0, 5000);
    await drop(page, [cut, sampleBytes('tinkerT.mdl'), sampleBytes('tinker01.mdl')]);
    const message = await page.$eval('#message', (e) => e.textContent);
    assert.match(message, /^invalid model file tinker\.mdl: ./);
    // The reason is the loader's, as the desktop viewer prints it.
    const truncated = join(work, 'cut');
    rmSync(truncated, { recursive: true, force: true });
    mkdirSync(truncated, { recursive: true });
    writeFileSync(join(truncated, 'tinker.mdl'), cut.bytes);
    for (const f of ['tinkerT.mdl', 'tinker01.mdl']) writeFileSync(join(truncated, f), readFileSync(join(sampleDir, f)));
    let desktop = '';
    try {
      run(shotProgram, [join(truncated, 'tinker.mdl'), '-o', join(work, 'never.png')]);
    } catch (e) {
      desktop = String(e.stdout);
    }
    assert.equal(message, desktop.trim().replace(truncated + '/', ''));
    const after = await canvasRgb(page);
    assert.ok(after.rgb.equals(before.rgb), 'the picture changed');
    await page.close();
  });

  test('twenty loads in a row need no more memory than the first two', async () => {
    const page = await openPage(browser, pageUrl('size=64,64'));
    const files = sampleFiles.map(sampleBytes);
    const heap = () => page.evaluate(() => window.penwick.core.m.HEAPU8.length);
    await drop(page, files);
    await drop(page, files);
    const settled = await heap();
    for (let i = 0; i < 18; ++i) await drop(page, files);
    assert.equal(await heap(), settled);
    await page.close();
  });
});

// Downloads of `page` land in a folder of their own.
async function downloads(page) {
  const dir = mkdtempSync(join(work, 'downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
  return {
    async take(name) {
      for (let i = 0; i < 200; ++i) {
        if (readdirSync(dir).includes(name)) return readFileSync(join(dir, name));
        await new Promise((r) => setTimeout(r, 50));
      }
      throw new Error(`no download ${name}; got ${readdirSync(dir)}`);
    },
  };
}

describe('the site', () => {
  test('is static files, under 250 KB gzip-compressed in all, fetching nothing from elsewhere', () => {
    let total = 0;
    for (const name of readdirSync(site)) {
      const bytes = readFileSync(join(site, name));
      total += gzipSync(bytes, { level: 9 }).length;
      if (/\.(html|js|css)$/.test(name)) {
        assert.doesNotMatch(bytes.toString('utf8'), /(src|href)\s*=\s*["']?(https?:)?\/\//, `${name} loads from elsewhere`);
      }
    }
    assert.ok(total < 250 * 1024, `${total} bytes compressed`);
  });
});

describe('outputs', () => {
  test('save PNG holds the canvas', async () => {
    const page = await openPage(browser, pageUrl('model=models/tinker.mdl&frame=8&size=300,300'));
    const d = await downloads(page);
    await page.click('#save');
    const saved = await decodePng(page, await d.take('tinker.png'));
    const canvas = await canvasRgb(page);
    assert.equal(saved.width, 300);
    assert.ok(saved.rgb.equals(canvas.rgb), 'the saved picture is not the canvas');
    await page.close();
  });

  test('the exported glb is penwick-export\'s but for the PNG bytes', async () => {
    const page = await openPage(browser, pageUrl('model=models/tinker.mdl&frame=0&body=2&size=64,64'));
    const d = await downloads(page);
    await page.click('#export');
    const webBytes = await d.take('tinker.glb');
    const web = glbParts(webBytes);
    const out = join(work, 'desktop.glb');
    run(exportProgram, [sample, '-o', out, '--body', '2']);
    const desktop = glbParts(readFileSync(out));
    assert.ok(desktop.images.length > 0);
    assert.deepEqual(withoutImages(web), withoutImages(desktop));
    assert.equal(web.images.length, desktop.images.length);
    for (let i = 0; i < web.images.length; ++i) {
      const a = await decodePng(page, web.images[i]);
      const b = await decodePng(page, desktop.images[i]);
      assert.equal(a.width, b.width);
      assert.ok(a.rgb.equals(b.rgb), `image ${i} decodes to other pixels`);
    }
    assert.equal(await page.$eval('#message', (e) => e.textContent), '');
    await page.close();

    // The Khronos validator, as the export's own tests run it (their pinned
    // install in the desktop build folder).
    const readers = mkdtempSync(join(work, 'readers-'));
    symlinkSync(join(build, 'node/node_modules'), join(readers, 'node_modules'));
    copyFileSync(join(sourceDir, 'tests/export/node/validate.mjs'), join(readers, 'validate.mjs'));
    writeFileSync(join(readers, 'web.glb'), webBytes);
    run(process.execPath, [join(readers, 'validate.mjs'), join(readers, 'web.glb')]);
  });
});
