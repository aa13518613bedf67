// glTF files nobody here exported, made with three.js's GLTFExporter, and
// what three.js shows of them (and of the Blender-made files given on the
// command line): GLTFLoader and AnimationMixer sample every animation at
// each whole frame, and every vertex's skinned position is written out.
// usage: node make_fixtures.mjs OUT_DIR [EXTRA.glb ...]
// Writes the fixtures and OUT_DIR/manifest.json: per file the importer's
// arguments and either the refusal it must give or the sampled poses.
import fs from 'node:fs';
import path from 'node:path';
import * as THREE from 'three';
import { GLTFExporter } from 'three/addons/exporters/GLTFExporter.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { PNG } from 'pngjs';
import jpeg from 'jpeg-js';

const [outDir, ...extra] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const FPS = 30;

// ---- What the exporter needs of a browser: FileReader, and a canvas that
// takes pixels and encodes them (PNG through pngjs, JPEG through jpeg-js).
globalThis.FileReader = class {
    readAsArrayBuffer(blob) {
        blob.arrayBuffer().then((b) => {
            this.result = b;
            this.onloadend();
        });
    }
    readAsDataURL(blob) {
        blob.arrayBuffer().then((b) => {
            this.result = `data:application/octet-stream;base64,${Buffer.from(b).toString('base64')}`;
            this.onloadend();
        });
    }
};
// three.js's FileLoader reports progress with it while it reads data URIs.
globalThis.ProgressEvent = class {
    constructor(type, init = {}) {
        Object.assign(this, init, { type });
    }
};
globalThis.ImageData = class {
    constructor(data, width, height) {
        Object.assign(this, { data, width, height });
    }
};
function encode(canvas, type) {
    const { width, height } = canvas;
    const data = Buffer.from(canvas.pixels || new Uint8ClampedArray(width * height * 4));
    if (type === 'image/jpeg') return jpeg.encode({ data, width, height }, 90).data;
    const png = new PNG({ width, height });
    data.copy(png.data);
    return PNG.sync.write(png);
}
globalThis.OffscreenCanvas = class {
    constructor(width, height) {
        Object.assign(this, { width, height });
    }
    getContext() {
        const canvas = this;
        return {
            translate() {},
            scale() {},
            putImageData(image) {
                canvas.pixels = image.data;
            },
        };
    }
    convertToBlob({ type }) {
        return Promise.resolve(new Blob([encode(this, type)], { type }));
    }
    // ImageUtils.getDataURL takes an image's src outside a browser.
    get src() {
        return `data:image/png;base64,${encode(this, 'image/png').toString('base64')}`;
    }
};

// ---- Building blocks.
function dataTexture(width, height, colour) {
    const data = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const c = colour(x, y);
            data.set([c[0], c[1], c[2], 255], 4 * (y * width + x));
        }
    }
    const t = new THREE.DataTexture(data, width, height, THREE.RGBAFormat);
    t.needsUpdate = true;
    return t;
}
const checker = () =>
    dataTexture(8, 8, (x, y) => [[200, 40, 30], [30, 160, 220], [240, 220, 40], [40, 40, 40]][((x >> 1) + (y >> 1) * 2) % 4]);
// Every pixel its own colour: more than 256, so the importer quantises.
const gradient = () => dataTexture(32, 32, (x, y) => [x * 8, y * 8, 128 + ((x * y) & 127)]);

// A column of `segments` boxes, one bone per box; `shared` blends the
// vertices at each joint between the two bones.
function column(bones, { segments, shared, material }) {
    const geometry = new THREE.CylinderGeometry(0.3, 0.3, segments, 8, segments * 2, false);
    geometry.translate(0, segments / 2, 0);
    const pos = geometry.attributes.position;
    const skinIndex = [], skinWeight = [];
    for (let i = 0; i < pos.count; ++i) {
        const y = pos.getY(i);
        const b = Math.min(segments - 1, Math.floor(y));
        const f = y - b;
        if (shared && b > 0 && f < 0.01) {
            skinIndex.push(b - 1, b, 0, 0);
            skinWeight.push(0.5, 0.5, 0, 0);
        } else {
            skinIndex.push(b, 0, 0, 0);
            skinWeight.push(1, 0, 0, 0);
        }
    }
    geometry.setAttribute('skinIndex', new THREE.Uint16BufferAttribute(skinIndex, 4));
    geometry.setAttribute('skinWeight', new THREE.Float32BufferAttribute(skinWeight, 4));
    const mesh = new THREE.SkinnedMesh(geometry, material);
    mesh.add(bones[0]);
    mesh.bind(new THREE.Skeleton(bones));
    return mesh;
}
function chain(count, name = 'bone') {
    const bones = [];
    for (let i = 0; i < count; ++i) {
        const b = new THREE.Bone();
        b.name = `${name}${i}`;
        if (i > 0) {
            b.position.y = 1;
            bones[i - 1].add(b);
        }
        bones.push(b);
    }
    return bones;
}
const turn = (axis, angle) => new THREE.Quaternion().setFromAxisAngle(new THREE.Vector3(...axis), angle).toArray();

// A CUBICSPLINE track as GLTFLoader makes them, so the exporter writes it as one.
function cubicTrack(name, times, values) {
    const track = new THREE.QuaternionKeyframeTrack(name, times, values);
    const factory = function (result) {
        return new THREE.LinearInterpolant(this.times, this.values, this.getValueSize() / 3, result);
    };
    factory.isInterpolantFactoryMethodGLTFCubicSpline = true;
    track.createInterpolant = factory;
    return track;
}

async function exportScene(scene, animations, file, binary) {
    const exporter = new GLTFExporter();
    const result = await exporter.parseAsync(scene, { binary, animations, onlyVisible: false });
    fs.writeFileSync(path.join(outDir, file), binary ? Buffer.from(result) : JSON.stringify(result));
}

// ---- The fixtures.
const manifest = [];

// Several weights per vertex, a non-joint parent transform, LINEAR, STEP
// and CUBICSPLINE keys, a texture of four colours, binary.
{
    const bones = chain(3);
    const mat = new THREE.MeshStandardMaterial({ map: checker() });
    const mesh = column(bones, { segments: 3, shared: true, material: mat });
    mesh.name = 'column';
    const holder = new THREE.Group();
    holder.name = 'holder';
    holder.position.set(0.5, 0.25, -1);
    holder.quaternion.fromArray(turn([0, 1, 0], 0.6));
    holder.add(mesh);
    const scene = new THREE.Scene();
    scene.add(holder);
    const clip = new THREE.AnimationClip('sway', 1, [
        new THREE.QuaternionKeyframeTrack('bone1.quaternion', [0, 0.5, 1], [...turn([0, 0, 1], 0), ...turn([0, 0, 1], 0.8), ...turn([0, 0, 1], 0)]),
        new THREE.VectorKeyframeTrack('bone2.position', [0, 0.5], [0, 1, 0, 0.3, 1.2, 0], THREE.InterpolateDiscrete),
        cubicTrack('bone0.quaternion', [0, 1], [
            0, 0, 0, 0, ...turn([1, 0, 0], 0), 0, 0.5, 0, 0,
            0, -0.5, 0, 0, ...turn([1, 0, 0], 0.5), 0, 0, 0, 0,
        ]),
    ]);
    await exportScene(scene, [clip], 'weights.glb', true);
    manifest.push({ file: 'weights.glb' });
}

// A texture-less material and a JPEG texture (many colours), a mesh without
// a skin under a moving node, and PART/SUBMODEL alternatives.
{
    const bones = chain(2, 'j');
    const plain = new THREE.MeshStandardMaterial({ color: 0x33aa55 });
    const skinned = column(bones, { segments: 2, shared: false, material: plain });
    skinned.name = 'body/plain';
    const texture = gradient();
    texture.userData.mimeType = 'image/jpeg';
    const lamp = new THREE.Mesh(new THREE.BoxGeometry(0.5, 0.5, 0.5), new THREE.MeshStandardMaterial({ map: texture }));
    lamp.name = 'lamp';
    const spinner = new THREE.Group();
    spinner.name = 'spinner';
    spinner.position.set(1.5, 1, 0);
    spinner.add(lamp);
    const alt = new THREE.Mesh(new THREE.SphereGeometry(0.4, 8, 6), plain);
    alt.name = 'body/ball';
    alt.position.set(-1.5, 0.5, 0);
    const scene = new THREE.Scene();
    scene.add(skinned, spinner, alt);
    const clip = new THREE.AnimationClip('spin', 2, [
        new THREE.QuaternionKeyframeTrack('spinner.quaternion', [0, 1, 2],
            [...turn([0, 1, 0], 0), ...turn([0, 1, 0], 2.5), ...turn([0, 1, 0], 5)]),
        new THREE.QuaternionKeyframeTrack('j1.quaternion', [0, 2], [...turn([1, 0, 0], 0), ...turn([1, 0, 0], 1)]),
    ]);
    await exportScene(scene, [clip], 'materials.glb', true);
    manifest.push({ file: 'materials.glb' });
}

// A .gltf with its buffer and image as data URIs, and the same file with a
// separate .bin, an external PNG and a sparse accessor.
{
    const bones = chain(2, 'k');
    const mesh = column(bones, { segments: 2, shared: false, material: new THREE.MeshStandardMaterial({ map: checker() }) });
    mesh.name = 'stick';
    const scene = new THREE.Scene();
    scene.add(mesh);
    const clip = new THREE.AnimationClip('nod', 1, [
        new THREE.QuaternionKeyframeTrack('k1.quaternion', [0, 1], [...turn([0, 0, 1], 0), ...turn([0, 0, 1], -0.7)]),
    ]);
    await exportScene(scene, [clip], 'inline.gltf', false);
    manifest.push({ file: 'inline.gltf' });

    const json = JSON.parse(fs.readFileSync(path.join(outDir, 'inline.gltf')));
    const fromUri = (uri) => Buffer.from(uri.slice(uri.indexOf(',') + 1), 'base64');
    let bin = fromUri(json.buffers[0].uri);
    // POSITION made sparse: the dense values of the first vertices are
    // zeroed, and the sparse part puts them back.
    const position = json.accessors[json.meshes[0].primitives[0].attributes.POSITION];
    const view = json.bufferViews[position.bufferView];
    const start = (view.byteOffset || 0) + (position.byteOffset || 0);
    const stride = view.byteStride || 12;
    const replaced = 5;
    const indices = Buffer.alloc(replaced * 2), values = Buffer.alloc(replaced * 12);
    for (let i = 0; i < replaced; ++i) {
        const at = 3 * i;  // every third vertex
        indices.writeUInt16LE(at, 2 * i);
        bin.copy(values, 12 * i, start + at * stride, start + at * stride + 12);
        bin.fill(0, start + at * stride, start + at * stride + 12);
    }
    const pad = (b) => Buffer.concat([b, Buffer.alloc((4 - (b.length % 4)) % 4)]);
    bin = pad(bin);
    const indexView = json.bufferViews.push({ buffer: 0, byteOffset: bin.length, byteLength: indices.length }) - 1;
    bin = pad(Buffer.concat([bin, indices]));
    const valueView = json.bufferViews.push({ buffer: 0, byteOffset: bin.length, byteLength: values.length }) - 1;
    bin = Buffer.concat([bin, values]);
    position.sparse = { count: replaced, indices: { bufferView: indexView, componentType: 5123 }, values: { bufferView: valueView } };
    fs.writeFileSync(path.join(outDir, 'separate.bin'), bin);
    json.buffers[0] = { uri: 'separate.bin', byteLength: bin.length };
    json.images.forEach((image, i) => {
        fs.writeFileSync(path.join(outDir, `separate_${i}.png`), fromUri(image.uri));
        image.uri = `separate_${i}.png`;
    });
    fs.writeFileSync(path.join(outDir, 'separate.gltf'), JSON.stringify(json));
    manifest.push({ file: 'separate.gltf' });

    // Two scenes: the second holds the mesh alone, on a node of its own
    // without the skin, and the animation moves nothing there.
    const scenes = JSON.parse(fs.readFileSync(path.join(outDir, 'inline.gltf')));
    const alone = scenes.nodes.push({ name: 'alone', mesh: 0, translation: [2, 0, 0.5] }) - 1;
    scenes.scenes.push({ name: 'second', nodes: [alone] });
    fs.writeFileSync(path.join(outDir, 'scenes.gltf'), JSON.stringify(scenes));
    manifest.push({ file: 'scenes.gltf', args: ['--scene', '1'], scene: 1 });
}

// A lone mesh over 2048 vertices (split into parts drawn together), and the
// same mesh as one of two alternatives (refused).
{
    const grid = new THREE.PlaneGeometry(4, 4, 60, 60);  // 61 x 61 vertices
    const mat = new THREE.MeshStandardMaterial({ color: 0x8888ff });
    const big = new THREE.Mesh(grid, mat);
    big.name = 'sheet';
    const scene = new THREE.Scene();
    scene.add(big);
    await exportScene(scene, [], 'big.glb', true);
    manifest.push({ file: 'big.glb' });

    const a = new THREE.Mesh(grid, mat);
    a.name = 'cloth/wide';
    const b = new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1), mat);
    b.name = 'cloth/small';
    const scene2 = new THREE.Scene();
    scene2.add(a, b);
    await exportScene(scene2, [], 'big_alternatives.glb', true);
    manifest.push({
        file: 'big_alternatives.glb', status: 1,
        says: 'node 0 "cloth/wide": 3721 vertices and 1 normals, the format holds 2048 of each per submodel, and it is one of 2 alternatives of body part "cloth"',
    });
}

// Refusals: 129 joints, and a joint that scales.
{
    const bones = chain(129);
    const mesh = column(bones.slice(0, 129), { segments: 3, shared: false, material: new THREE.MeshStandardMaterial() });
    mesh.skeleton = new THREE.Skeleton(bones);
    mesh.bind(mesh.skeleton);
    const scene = new THREE.Scene();
    scene.add(mesh);
    await exportScene(scene, [], 'joints129.glb', true);
    manifest.push({ file: 'joints129.glb', status: 1, says: 'need 129 bones, the format holds 128' });

    const few = chain(2, 's');
    few[1].scale.set(2, 2, 2);
    const grown = column(few, { segments: 2, shared: false, material: new THREE.MeshStandardMaterial() });
    const scene2 = new THREE.Scene();
    scene2.add(grown);
    await exportScene(scene2, [], 'scaled.glb', true);
    manifest.push({ file: 'scaled.glb', status: 1, says: '"s1": scale (2.000000, 2.000000, 2.000000) at rest; the format\'s bones do not scale' });
}

for (const e of extra) {
    fs.copyFileSync(e, path.join(outDir, path.basename(e)));
    manifest.push({ file: path.basename(e) });
}

// ---- What three.js shows: every vertex at every whole frame, in glTF space.
class StubTextures {
    constructor() {
        this.name = 'penwick_stub_textures';
    }
    loadTexture() {
        return Promise.resolve(new THREE.Texture());
    }
}
for (const entry of manifest) {
    if (entry.status) continue;
    const file = path.join(outDir, entry.file);
    const loader = new GLTFLoader();
    loader.register(() => new StubTextures());
    let bytes = fs.readFileSync(file);
    if (file.endsWith('.gltf')) {
        // Node's fetch reads no relative paths: the files beside it as data URIs.
        const json = JSON.parse(bytes);
        for (const r of [...(json.buffers || []), ...(json.images || [])]) {
            if (r.uri && !r.uri.startsWith('data:')) {
                r.uri = `data:application/octet-stream;base64,${fs.readFileSync(path.join(outDir, r.uri)).toString('base64')}`;
            }
        }
        bytes = Buffer.from(JSON.stringify(json));
    }
    const gltf = await loader.parseAsync(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength), '');
    const scene = entry.scene !== undefined ? gltf.scenes[entry.scene] : gltf.scene;
    const meshes = [];
    scene.traverse((o) => {
        if (o.isMesh) meshes.push(o);
    });
    // A vertex whose weight is shared deforms by blending, which the format
    // cannot; such vertices are counted and left out of the comparison.
    let multi = 0;
    const single = meshes.map((m) => {
        const w = m.geometry.attributes.skinWeight;
        const keep = [];
        for (let i = 0; i < m.geometry.attributes.position.count; ++i) {
            let shared = 0;
            if (m.isSkinnedMesh && m.skeleton && w) for (let k = 0; k < 4; ++k) shared += w.getComponent(i, k) > 0.01 ? 1 : 0;
            if (shared > 1) ++multi; else keep.push(i);
        }
        return keep;
    });
    const mixer = new THREE.AnimationMixer(scene);
    const clips = gltf.animations.length ? gltf.animations : [null];
    const sampled = clips.map((clip) => {
        const frames = clip ? Math.ceil(clip.duration * FPS - 1e-4) + 1 : 1;
        const action = clip ? mixer.clipAction(clip) : null;
        if (action) {
            // Played once and held at its end, so the last frame is the end
            // pose, not the start of the next loop.
            action.setLoop(THREE.LoopOnce);
            action.clampWhenFinished = true;
            action.play();
        }
        const out = [];
        for (let k = 0; k < frames; ++k) {
            if (action) mixer.setTime(Math.fround(k / FPS));
            scene.updateMatrixWorld(true);
            const points = [];
            meshes.forEach((m, mi) => {
                const v = new THREE.Vector3();
                for (const i of single[mi]) {
                    // A mesh that a skinned node shares is a SkinnedMesh in
                    // three.js on an unskinned node too, without a skeleton;
                    // glTF draws it rigidly there.
                    if (m.isSkinnedMesh && !m.skeleton) v.fromBufferAttribute(m.geometry.attributes.position, i);
                    else m.getVertexPosition(i, v);
                    v.applyMatrix4(m.matrixWorld);
                    points.push(v.x, v.y, v.z);
                }
            });
            out.push(points);
        }
        if (action) action.stop();
        return out;
    });
    entry.multi = multi;
    entry.frames = sampled;
}
fs.writeFileSync(path.join(outDir, 'manifest.json'), JSON.stringify(manifest));
console.log(`made ${manifest.length} files in ${outDir}`);
