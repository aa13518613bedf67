// penwick-web's speed in headless chromium (software WebGL), a benchmark and
// not a test: frames per second of the page playing the sample with the
// frame-rate limit off, the time from files handed over to the first frame
// drawn, and penwick-shot's time for one picture of the same settings.
//   node bench/web_page.mjs SAMPLE_DIR PENWICK_SHOT   (PENWICK_WEB_NODE and
//   PENWICK_WEB_SITE set; scripts/bench_web.sh sets them)
import { execFileSync } from 'node:child_process';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, openPage, serve } from '../tests/web/harness.mjs';

const [sampleDir, shot] = process.argv.slice(2);
const size = 512;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serve(process.env.PENWICK_WEB_SITE, { models: sampleDir });
const browser = await launch(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
try {
  // Frames per second, playing the walk.
  const page = await openPage(browser, `${server.url}?model=models/tinker.mdl&sequence=walk&size=${size},${size}&panels=0`);
  const fps = await page.evaluate(() => new Promise((done) => {
    let n = 0;
    const start = performance.now();
    const tick = (now) => {
      ++n;
      if (now - start < 3000) requestAnimationFrame(tick);
      else done((n - 1) * 1000 / (now - start));
    };
    requestAnimationFrame(tick);
  }));

  // Files handed over (as a drop hands them) to the first frame drawn.
  const files = ['tinker.mdl', 'tinkerT.mdl', 'tinker01.mdl'].map((name) => ({
    name, data: readFileSync(join(sampleDir, name)).toString('base64') }));
  const firstFrame = [];
  for (let i = 0; i < 9; ++i) {
    firstFrame.push(await page.evaluate(async (list) => {
      const given = list.map(({ name, data }) => ({ name, bytes: Uint8Array.from(atob(data), (c) => c.charCodeAt(0)) }));
      const start = performance.now();
      await window.penwick.openGiven(given);
      // The frame loop draws in the next animation frame; after it, the
      // picture is on the canvas.
      await new Promise((r) => requestAnimationFrame(() => r()));
      window.penwick.readRgb();  // waits for the GPU side of that frame
      return performance.now() - start;
    }, files));
  }

  // penwick-shot: one process for one picture (start, load, draw, PNG).
  const work = mkdtempSync(join(tmpdir(), 'penwick-bench-'));
  const shotTimes = [];
  for (let i = 0; i < 7; ++i) {
    const start = process.hrtime.bigint();
    execFileSync(shot, [join(sampleDir, 'tinker.mdl'), '-o', join(work, 'f.png'), '--sequence', 'walk',
                        '--size', String(size), String(size)]);
    shotTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  rmSync(work, { recursive: true, force: true });

  const cpu = cpus()[0]?.model || 'unknown CPU';
  console.log(`machine: ${cpu}, ${cpus().length} cores; chromium headless, SwiftShader WebGL`);
  console.log(`page, sample walking at ${size}x${size}: ${fps.toFixed(1)} frames/s (${(1000 / fps).toFixed(2)} ms a frame)`);
  console.log(`files handed over to first frame: median ${median(firstFrame).toFixed(1)} ms of ${firstFrame.length}`);
  console.log(`penwick-shot, one ${size}x${size} picture (process, load, draw, PNG): median ${median(shotTimes).toFixed(1)} ms of ${shotTimes.length}`);
  console.log(`ratio: a page frame takes ${((1000 / fps) / median(shotTimes)).toFixed(3)} of penwick-shot's picture`);
} finally {
  await browser.close();
  server.stop();
}
