// The README's picture of penwick-web: the sample paused in the aim
// sequence with the lantern head, the overlay and the panels, in headless
// chromium.   node screenshot.mjs OUT.png SAMPLE_DIR   (PENWICK_WEB_NODE and
// PENWICK_WEB_SITE set as for the tests)
import { launch, openPage, serve } from './harness.mjs';

const [out, sampleDir] = process.argv.slice(2);
const server = await serve(process.env.PENWICK_WEB_SITE, { models: sampleDir });
const browser = await launch();
try {
  const page = await openPage(browser, `${server.url}?model=models/tinker.mdl&sequence=aim&frame=9&body=1&size=480,480`,
                              { width: 820, height: 560 });
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  server.stop();
}
