// Draws an export with three.js in headless Chromium (GLTFLoader, then
// AnimationMixer at the given frame of one animation) through the viewer's
// camera: its projection and model-view matrices, with the export's turn into
// glTF's axes undone, so the picture can stand beside penwick-shot's.
//   node scripts/export_picture.mjs FILE.glb ANIMATION FRAME FPS THREE_DIR OUT.png
import { mkdtempSync, writeFileSync, copyFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, serve } from '../tests/web/harness.mjs';

const [glb, animation, frame, fps, threeDir, out] = process.argv.slice(2);
const site = mkdtempSync(join(tmpdir(), 'penwick-three-'));
copyFileSync(glb, join(site, 'model.glb'));
writeFileSync(join(site, 'index.html'), `<!doctype html>
<html><body style="margin:0">
<script type="importmap">{"imports": {"three": "/three/build/three.module.js", "three/addons/": "/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const size = 400;
const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
renderer.setSize(size, size);
document.body.appendChild(renderer.domElement);
const gltf = await new GLTFLoader().loadAsync('model.glb');
const scene = new THREE.Scene();
scene.background = new THREE.Color().setRGB(0, 0, 0.5, THREE.SRGBColorSpace);  // the viewer's clear colour
const model = new THREE.Group();
model.add(gltf.scene);
scene.add(model);
// The camera's matrices are set by hand below; the bounds three.js would
// cull with are of the rest pose, not of the frame.
gltf.scene.traverse((o) => { o.frustumCulled = false; });
scene.add(new THREE.AmbientLight(0xffffff, 1.2));
const sun = new THREE.DirectionalLight(0xffffff, 2.0);
sun.position.set(1, 2, 3);
scene.add(sun);
const mixer = new THREE.AnimationMixer(gltf.scene);
mixer.clipAction(THREE.AnimationClip.findByName(gltf.animations, ${JSON.stringify(animation)})).play();
mixer.setTime(${Number(frame)} / ${Number(fps)});

// The viewer's matrices: gluPerspective(50, 1, 0.1, 10); then translate
// (0, -0.5, -2), turn 235 degrees about y and -90 about x, scale 0.01. The
// scale and the way back from glTF's axes to the model's (the inverse of
// the export's turn) go on the model, since a three.js camera drops any
// scale from its view matrix.
const camera = new THREE.PerspectiveCamera(50, 1, 0.1, 10);
model.scale.setScalar(0.01);
model.quaternion.set(-0.5, -0.5, -0.5, 0.5).invert();
const view = new THREE.Matrix4().makeTranslation(0, -0.5, -2)
    .multiply(new THREE.Matrix4().makeRotationY(235 * Math.PI / 180))
    .multiply(new THREE.Matrix4().makeRotationX(-90 * Math.PI / 180));
camera.matrixAutoUpdate = false;
camera.matrix.copy(view).invert();
camera.updateMatrixWorld(true);
renderer.render(scene, camera);
document.body.dataset.ready = '1';
</script></body></html>`);

const server = await serve(site, { three: threeDir });
const browser = await launch();
try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewport({ width: 400, height: 400, deviceScaleFactor: 1 });
    await page.goto(`${server.url.split('?')[0]}index.html`);
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 }).catch(() => {
        throw new Error(`the page did not draw: ${errors.join('; ')}`);
    });
    await (await page.$('canvas')).screenshot({ path: out });
} finally {
    await browser.close();
    server.stop();
    rmSync(site, { recursive: true, force: true });
}
