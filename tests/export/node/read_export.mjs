// Reads a penwick-export file with three.js, as a web page would (GLTFLoader,
// then AnimationMixer), and compares it with the model's own records and with
// the pose engine, through the export helper's probe. Every model-space
// figure of the engine is compared in glTF's space: turned by A (the model's
// +x to +z, +y to +x, +z to +y) and times the export's scale.
//   - the root node, named after the model, without a transform; the bones
//     at their base values, the root bones turned by A; the names of bones,
//     meshes ("PART/SUBMODEL"), images, textures and materials from the
//     records; the asset's and the animations' extras; the sampler;
//   - at rest: the inverse bind matrices, and the mesh data itself is the
//     model at rest (positions and normals carried by their bones' rest pose
//     and turned), so a reader that ignores the skin sees it upright inside
//     the POSITION bounds;
//   - every joint's matrix and every skinned vertex (and normal, where its
//     bone is the vertex's) at every key time and half way between keys,
//     within 1e-4 of the model's size;
//   - the key times: every frame k at k / fps, extra keys only at k + i/8 or
//     k + 0.999; unit rotation keys, each on the previous key's side;
//   - triangles equal to the strips and fans, winding included, less those
//     that can never be seen (two corners one stored vertex, or the same
//     place on the same bone); one vertex per distinct (vertex, normal, s, t)
//     of the triangles; texture coordinates, joints, weights;
//   - images decoding (pngjs) to exactly the palette expansion; materials.
// usage: node read_export.mjs OUT.glb MODEL.mdl BODY HELPER [--sequences S,...]
//        [--scale S] [--sampler linear|nearest] [--shows-left-out]
// --sequences: the sequences the file should hold, in order (default all);
// --shows-left-out: the file must have left triangles out and kept one
// whose corners meet at rest on different bones.
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { PNG } from 'pngjs';

const [glbPath, modelPath, bodyArg, helper, ...options] = process.argv.slice(2);
const body = Number(bodyArg);
const option = (name, fallback) => {
    const i = options.indexOf(name);
    return i < 0 ? fallback : options[i + 1];
};
const sequenceArg = option('--sequences', '');
const scale = Number(option('--scale', '1'));
const sampler = option('--sampler', 'linear');
const showsLeftOut = options.includes('--shows-left-out');
const failures = [];
const check = (ok, what) => {
    if (!ok) failures.push(what);
};

function probe(requests) {
    const r = spawnSync(helper, ['probe', modelPath, String(body)], {
        input: requests.map(([s, f]) => `${s} ${f}\n`).join(''),
        maxBuffer: 1 << 30,
        encoding: 'utf8',
    });
    if (r.status !== 0) throw new Error(`probe failed: ${r.stderr}`);
    return JSON.parse(r.stdout);
}

const hexBytes = (h) => Uint8Array.from(h.match(/../g) || [], (b) => parseInt(b, 16));
const text = (h) => new TextDecoder('utf-8').decode(hexBytes(h));
const f32 = Math.fround;

// A: a model-space vector's components (x, y, z) become (y, z, x) in glTF.
const A = [1, 2, 0]; // row r of A · v is v[A[r]]
const axisQuat = new THREE.Quaternion(-0.5, -0.5, -0.5, 0.5);
const turn = (v) => A.map((k) => v[k]);
// An engine Mat34 (rows of four at offset o) in glTF's space: A · m, its
// translation times the scale; as [rows of three, translation].
const engineInGltf = (m, o) => [
    A.map((k) => [m[o + 4 * k], m[o + 4 * k + 1], m[o + 4 * k + 2]]),
    A.map((k) => m[o + 4 * k + 3] * scale),
];
// How far a three.js matrix is from such a figure: rotation entries weighed
// by the model's size, translations as they are.
const matrixOff = (e, [rot, t], size) => {
    let d = 0;
    for (let r = 0; r < 3; ++r) {
        for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(e[4 * c + r] - rot[r][c]) * size);
        d = Math.max(d, Math.abs(e[12 + r] - t[r]));
    }
    return d;
};
// A kernel Mat34 (rows of four) as a point map and a direction map.
const apply = (m, o, x, translate) =>
    [0, 1, 2].map((r) => m[o + 4 * r] * x[0] + m[o + 4 * r + 1] * x[1] + m[o + 4 * r + 2] * x[2] + (translate ? m[o + 4 * r + 3] : 0));
// A stored vertex at rest in glTF's space, as the file's POSITION must hold it.
const restPoint = (bone, v) => turn(apply(bone.rest, 0, v, true)).map((x) => x * scale);

// Image decoding needs a browser; textures are stubbed, and the images are
// decoded from their buffer views with pngjs below.
class StubTextures {
    constructor() {
        this.name = 'penwick_stub_textures';
    }
    loadTexture() {
        return Promise.resolve(new THREE.Texture());
    }
}

const file = fs.readFileSync(glbPath);
const loader = new GLTFLoader();
loader.register(() => new StubTextures());
const gltf = await loader.parseAsync(file.buffer.slice(file.byteOffset, file.byteOffset + file.byteLength), '');
const parser = gltf.parser;
const json = parser.json;
const model = probe([]);

// ---- the asset, the root node and the skeleton
const penwick = json.asset.extras && json.asset.extras.penwick;
check(penwick && penwick.contract === 3, 'asset extras: contract 3');
check(penwick && JSON.stringify(penwick.axis_rotation) === '[-0.5,-0.5,-0.5,0.5]', 'asset extras: axis rotation');
check(penwick && penwick.scale === scale, `asset extras: scale ${penwick && penwick.scale}`);
const boneCount = model.bones.length;
const nodes = await Promise.all(json.nodes.map((_, i) => parser.getDependency('node', i)));
const bones = nodes.slice(0, boneCount);
const root = nodes[boneCount];
const rootDef = json.nodes[boneCount];
check(rootDef.name === path.basename(modelPath).replace(/\.[^.]*$/, ''), `root node name ${rootDef.name}`);
check(!rootDef.translation && !rootDef.rotation && !rootDef.scale && !rootDef.matrix, 'root node has no transform');
check(root.parent === gltf.scene, 'root node at the scene root');
gltf.scene.updateMatrixWorld(true);
model.bones.forEach((b, j) => {
    const want = text(b.name) || `bone ${j}`;
    const got = json.nodes[j].name;
    check(got === want, `bone ${j} name ${JSON.stringify(got)} != ${JSON.stringify(want)}`);
    check(bones[j].parent === (b.parent < 0 ? root : bones[b.parent]), `bone ${j} parent`);
});

// ---- meshes: one per part that draws a triangle, one primitive per mesh that does
function triangles(runs) {
    const tris = [];
    for (const run of runs) {
        const g = [];
        for (let i = 0; i < run.groups.length; i += 4) g.push(run.groups.slice(i, i + 4));
        for (let k = 0; k + 2 < g.length; ++k) {
            if (run.fan) tris.push([g[0], g[k + 1], g[k + 2]]);
            else if (k % 2) tris.push([g[k + 1], g[k], g[k + 2]]);
            else tris.push([g[k], g[k + 1], g[k + 2]]);
        }
    }
    return tris;
}

// No area in any pose: two corners are one stored vertex, or stored vertices
// at the same place on the same bone.
function neverSeen(tri, part) {
    const same = (u, v) =>
        u === v || (part.vertex_bones[u] === part.vertex_bones[v] &&
            [0, 1, 2].every((c) => part.vertices[3 * u + c] === part.vertices[3 * v + c]));
    const [a, b, c] = tri.map((g) => g[0]);
    return same(a, b) || same(b, c) || same(a, c);
}

const meshNodes = gltf.scene.children.filter((o) => o !== root);
const drawnParts = [];
let leftOut = 0;
model.parts.forEach((part, p) => {
    const meshes = part.meshes.map((m, i) => {
        const all = triangles(m.runs);
        const tris = all.filter((t) => !neverSeen(t, part));
        leftOut += all.length - tris.length;
        return { ...m, index: i, tris };
    });
    const drawing = meshes.filter((m) => m.tris.length);
    if (drawing.length) drawnParts.push({ part, p, meshes: drawing });
});
check(meshNodes.length === drawnParts.length, `${meshNodes.length} mesh nodes for ${drawnParts.length} drawn parts`);
check(json.nodes.length === boneCount + 1 + meshNodes.length, `${json.nodes.length} nodes`);
const skinned = []; // {mesh, part index, vertex tuple per glTF vertex}
let restLo = [Infinity, Infinity, Infinity], restHi = [-Infinity, -Infinity, -Infinity];
drawnParts.forEach(({ part, p, meshes }, i) => {
    const node = meshNodes[i];
    if (!node) return;
    check(node.position.length() === 0 && node.quaternion.w === 1 && node.scale.x === 1, `mesh node ${i} transform`);
    const prims = node.isGroup ? node.children : [node];
    const nodeDef = json.nodes[boneCount + 1 + i];
    const name = `${text(part.name) || `part ${p}`}/${text(part.submodel_name) || `submodel ${part.submodel}`}`;
    check(nodeDef.name === name && json.meshes[nodeDef.mesh].name === name, `part ${p}: mesh named ${nodeDef.name}`);
    const defs = json.meshes[nodeDef.mesh].primitives;
    check(prims.length === meshes.length, `part ${p}: ${prims.length} primitives for ${meshes.length} meshes`);
    meshes.forEach((m, k) => {
        const obj = prims[k];
        if (!obj) return;
        check(obj.isSkinnedMesh, `part ${p} mesh ${m.index} is skinned`);
        check(obj.skeleton.bones.every((b, j) => b === bones[j]) && obj.skeleton.bones.length === boneCount, 'joints');
        check(defs[k].material === m.texture, `part ${p} mesh ${m.index}: material ${defs[k].material}`);
        const geo = obj.geometry;
        const index = geo.index.array;
        check(index.length === 3 * m.tris.length, `part ${p} mesh ${m.index}: ${index.length / 3} triangles`);
        const tupleOf = [];
        const vertexOf = new Map();
        m.tris.forEach((tri, t) =>
            tri.forEach((corner, c) => {
                const gv = index[3 * t + c];
                const key = corner.join(',');
                if (tupleOf[gv] === undefined) tupleOf[gv] = corner;
                check(tupleOf[gv].join(',') === key, `part ${p} mesh ${m.index} triangle ${t} corner ${c}: ${key}`);
                if (!vertexOf.has(key)) vertexOf.set(key, gv);
                check(vertexOf.get(key) === gv, `part ${p} mesh ${m.index}: ${key} is two vertices`);
            }),
        );
        const distinct = new Set(m.tris.flatMap((tri) => tri.map((g) => g.join(','))));
        check(geo.attributes.position.count === distinct.size, `part ${p} mesh ${m.index}: vertex count`);
        // What a reader that ignores the skin frames: the raw data, whose
        // bounds the accessor states.
        const posDef = json.accessors[defs[k].attributes.POSITION];
        const box = new THREE.Box3().setFromBufferAttribute(geo.attributes.position);
        check(JSON.stringify(box.min.toArray()) === JSON.stringify(posDef.min) &&
            JSON.stringify(box.max.toArray()) === JSON.stringify(posDef.max), `part ${p} mesh ${m.index}: POSITION bounds`);
        const su = f32(1 / m.width), tu = f32(1 / m.height);
        tupleOf.forEach(([vi, ni, s, t], gv) => {
            const uv = [geo.attributes.uv.getX(gv), geo.attributes.uv.getY(gv)];
            check(uv[0] === f32(s * su) && uv[1] === f32(t * tu), `part ${p} mesh ${m.index} vertex ${gv}: uv ${uv}`);
            const joints = [0, 1, 2, 3].map((c) => geo.attributes.skinIndex.getComponent(gv, c));
            const weights = [0, 1, 2, 3].map((c) => geo.attributes.skinWeight.getComponent(gv, c));
            check(joints.join() === `${part.vertex_bones[vi]},0,0,0`, `vertex ${gv}: joints ${joints}`);
            check(weights.join() === '1,0,0,0', `vertex ${gv}: weights ${weights}`);
            for (let c = 0; c < 3; ++c) {
                const x = geo.attributes.position.getComponent(gv, c);
                restLo[c] = Math.min(restLo[c], x);
                restHi[c] = Math.max(restHi[c], x);
            }
        });
        skinned.push({ obj, p, tupleOf, part, tris: m.tris });
    });
});

// ---- the rest pose, before any animation plays: node values, inverse bind
// matrices, and the mesh data, which is the model at rest in glTF's space.
// The model's size: the rest pose's bounding box, of the vertices or, with
// none, of the bone origins.
if (!skinned.length) {
    for (const b of bones) {
        const x = new THREE.Vector3().setFromMatrixPosition(b.matrixWorld);
        for (let c = 0; c < 3; ++c) {
            restLo[c] = Math.min(restLo[c], x.getComponent(c));
            restHi[c] = Math.max(restHi[c], x.getComponent(c));
        }
    }
}
const size = Math.hypot(...restHi.map((h, c) => h - restLo[c])) || 1;
const tolerance = 1e-4 * size;
let keptMeeting = 0;
{
    // The root node has no transform, so world matrices are relative to it.
    const restRel = bones.map((b) => b.matrixWorld);
    model.bones.forEach((b, j) => {
        const def = json.nodes[j];
        const isRoot = b.parent < 0;
        const t = (isRoot ? turn(b.position) : b.position).map((x) => f32(x * scale));
        check(JSON.stringify(def.translation) === JSON.stringify(t), `bone ${j} rest translation ${def.translation}`);
        const len = Math.hypot(...b.quat);
        const q = new THREE.Quaternion(...b.quat.map((c) => c / len));
        if (isRoot) q.premultiply(axisQuat);
        const dq = Math.max(...q.toArray().map((c, i) => Math.abs(c - def.rotation[i])));
        check(dq <= 1e-6, `bone ${j} rest rotation off by ${dq}`);
        check(!def.scale && !def.matrix, `bone ${j} has no scale or matrix`);
        const d = matrixOff(restRel[j].elements, engineInGltf(b.rest, 0), size);
        check(d <= tolerance, `bone ${j} rest matrix off by ${d / size} of the size`);
    });
    // The one skin: each inverse bind matrix times its joint's rest matrix
    // is the identity.
    (skinned.length ? skinned[0].obj.skeleton.boneInverses : []).forEach((inv, j) => {
        const e = new THREE.Matrix4().multiplyMatrices(restRel[j], inv).elements;
        const d = Math.max(...e.map((x, i) => Math.abs(x - (i % 5 === 0 ? 1 : 0)) * (i >= 12 ? 1 : size)));
        check(d <= tolerance, `joint ${j} inverse bind matrix off by ${d / size} of the size`);
    });
    // The stored vertices and normals carried by their bones' rest pose and
    // turned are the POSITION and NORMAL data: upright (the model's up is
    // glTF's +y), facing +z.
    const wantLo = [Infinity, Infinity, Infinity], wantHi = [-Infinity, -Infinity, -Infinity];
    for (const { obj, p, tupleOf, part, tris } of skinned) {
        const attrs = obj.geometry.attributes;
        tupleOf.forEach(([vi, ni], gv) => {
            const vb = part.vertex_bones[vi], nb = part.normal_bones[ni];
            const want = restPoint(model.bones[vb], part.vertices.slice(3 * vi, 3 * vi + 3));
            want.forEach((x, c) => {
                wantLo[c] = Math.min(wantLo[c], x);
                wantHi[c] = Math.max(wantHi[c], x);
            });
            const dp = Math.hypot(...want.map((x, c) => x - attrs.position.getComponent(gv, c)));
            check(dp <= tolerance, `part ${p} vertex ${vi}: rest position off by ${dp / size}`);
            const n = new THREE.Vector3(...turn(apply(model.bones[nb].rest, 0, part.normals.slice(3 * ni, 3 * ni + 3), false)));
            n.normalize();
            const dn = n.distanceTo(new THREE.Vector3().fromBufferAttribute(attrs.normal, gv));
            check(dn <= 1e-5, `part ${p} normal ${ni} (bone ${nb}, vertex bone ${vb}): rest normal off by ${dn}`);
        });
        // Kept triangles with two corners that meet at rest on different bones.
        const index = obj.geometry.index.array;
        tris.forEach((tri, t) => {
            const pts = tri.map((g, c) => [part.vertex_bones[g[0]], new THREE.Vector3().fromBufferAttribute(attrs.position, index[3 * t + c])]);
            if ([[0, 1], [1, 2], [0, 2]].some(([a, b]) => pts[a][0] !== pts[b][0] && pts[a][1].distanceTo(pts[b][1]) <= 1e-6 * size)) {
                keptMeeting += 1;
            }
        });
    }
    if (skinned.length) {
        const d = Math.max(...[0, 1, 2].map((c) => Math.max(Math.abs(wantLo[c] - restLo[c]), Math.abs(wantHi[c] - restHi[c]))));
        check(d <= tolerance, `the POSITION bounds are not the turned rest model's (off by ${d / size})`);
    }
}
if (showsLeftOut) {
    check(leftOut > 0, 'no triangle was left out');
    check(keptMeeting > 0, 'no kept triangle has corners that meet at rest on different bones');
}

// ---- images and materials
check((json.images || []).length === model.textures.length, 'one image per texture record');
for (const [i, tex] of model.textures.entries()) {
    const view = await parser.getDependency('bufferView', json.images[i].bufferView);
    const png = PNG.sync.read(Buffer.from(view));
    const want = hexBytes(tex.rgb);
    let same = png.width === tex.width && png.height === tex.height;
    for (let p = 0; same && p < tex.width * tex.height; ++p) {
        same = png.data[4 * p] === want[3 * p] && png.data[4 * p + 1] === want[3 * p + 1] &&
            png.data[4 * p + 2] === want[3 * p + 2] && png.data[4 * p + 3] === 255;
    }
    check(same, `image ${i} is not the palette expansion`);
    const mat = json.materials[i];
    check(json.textures[i].source === i && mat.pbrMetallicRoughness.baseColorTexture.index === i, `material ${i}`);
    const name = text(tex.name) || `texture ${i}`;
    check([json.images[i], json.textures[i], mat].every((x) => x.name === name), `texture ${i} named ${mat.name}`);
    check(mat.doubleSided === true, `material ${i} double-sided`);
    check(!!(mat.extensions && mat.extensions.KHR_materials_unlit) === !!(tex.flags & 1), `material ${i} unlit`);
    check(!!(mat.extras && mat.extras.chrome) === !!(tex.flags & 2), `material ${i} chrome`);
    const samplerDef = json.samplers[json.textures[i].sampler];
    const filter = sampler === 'nearest' ? 9728 : 9729;
    check(samplerDef.magFilter === filter && samplerDef.minFilter === filter, `texture ${i} sampler ${sampler}`);
}

// ---- animations
const expected = sequenceArg ? sequenceArg.split(',').map(Number) : model.sequences.map((_, i) => i);
const animDefs = json.animations || [];
check(animDefs.length === (boneCount ? expected.length : 0), `${animDefs.length} animations`);

// Per animation: the frame each key stands for, and the samples to take.
const plans = [];
animDefs.forEach((def, a) => {
    const s = def.extras.sequence;
    const seq = model.sequences[s];
    check(s === expected[a], `animation ${a} is sequence ${s}`);
    check(def.name === (text(seq.name) || `sequence ${s}`), `animation ${a} name ${JSON.stringify(def.name)}`);
    check(def.extras.fps === seq.fps && def.extras.frames === seq.frames, `animation ${a} extras ${JSON.stringify(def.extras)}`);
    const clip = gltf.animations[a];
    check(clip.tracks.length === 2 * boneCount, `animation ${a}: ${clip.tracks.length} tracks`);
    check(def.samplers.every((x) => x.interpolation === 'LINEAR'), `animation ${a}: linear samplers`);
    const times = clip.tracks[0].times;
    const moving = seq.frames > 1 && seq.fps > 0;
    const frames = [];
    for (const t of times) {
        if (!moving) {
            frames.push(0);
            continue;
        }
        const x = t * seq.fps;
        const k = Math.floor(x + 1e-6);
        const f = Math.abs(x - k - 0.999) < 1e-4 ? k + 0.999 : k + Math.round((x - k) * 8) / 8;
        check(Math.abs(f - x) < 1e-4, `animation ${a}: a key at frame ${x}`);
        frames.push(f);
    }
    if (moving) {
        for (let k = 0; k < seq.frames; ++k) {
            check(frames.includes(k), `animation ${a}: no key at frame ${k}`);
        }
        check(frames.at(-1) === seq.frames - 1, `animation ${a}: last key`);
        // A blend weight strictly between 0 and 1: eight keys a frame.
        const partial = (w) => w > 0 && w < 255;
        const [w0, w1] = seq.blend_setting;
        if (seq.blend_count > 1 && (partial(w0) || (seq.blend_count === 4 && partial(w1)))) {
            for (let k = 0; k + 1 < seq.frames; ++k) {
                for (let i = 1; i < 8; ++i) {
                    check(frames.includes(k + i / 8), `animation ${a}: no key at frame ${k + i / 8}`);
                }
            }
        }
        check(Math.abs(clip.duration - f32((seq.frames - 1) / seq.fps)) < 1e-6, `animation ${a}: duration`);
    } else {
        check(times.length === 1 && times[0] === 0, `animation ${a}: one key at 0`);
    }
    for (const track of clip.tracks) {
        if (!(track instanceof THREE.QuaternionKeyframeTrack)) continue;
        const v = track.values;
        for (let i = 0; i < v.length; i += 4) {
            const len = Math.hypot(v[i], v[i + 1], v[i + 2], v[i + 3]);
            check(Math.abs(len - 1) < 1e-6, `${track.name}: key ${i / 4} not unit`);
            if (i) {
                const dot = v[i] * v[i - 4] + v[i + 1] * v[i - 3] + v[i + 2] * v[i - 2] + v[i + 3] * v[i - 1];
                check(dot >= 0, `${track.name}: key ${i / 4} on the far side`);
            }
        }
    }
    const samples = times.length ? [{ t: times[0], f: frames[0] }] : [];
    for (let i = 1; i < times.length; ++i) {
        for (const w of [0.5]) {
            const f = frames[i - 1] + (frames[i] - frames[i - 1]) * w;
            // Within 0.001 frame before a frame the engine may jump.
            if (Math.ceil(f) - f < 0.001 && Math.ceil(f) !== f) continue;
            samples.push({ t: times[i - 1] + (times[i] - times[i - 1]) * w, f });
        }
        samples.push({ t: times[i], f: frames[i] });
    }
    plans.push({ a, s, clip, samples });
});

const requests = plans.flatMap(({ s, samples }) => samples.map(({ f }) => [s, f]));
const engine = probe(requests).poses;
const mixer = new THREE.AnimationMixer(gltf.scene);
let worstJoint = 0, worstVertex = 0, worstNormal = 0, count = 0;
const v = new THREE.Vector3(), want = new THREE.Vector3(), got = new THREE.Vector3();
const joint = new THREE.Matrix4();
for (const { a, clip, samples } of plans) {
    const action = mixer.clipAction(clip);
    action.setLoop(THREE.LoopOnce, 1);
    action.clampWhenFinished = true;
    action.play();
    for (const { t, f } of samples) {
        const pose = engine[count++];
        action.reset();
        mixer.setTime(t);
        gltf.scene.updateMatrixWorld(true);
        bones.forEach((b, j) => {
            const d = matrixOff(b.matrixWorld.elements, engineInGltf(pose.transforms, 12 * j), size);
            worstJoint = Math.max(worstJoint, d / size);
            if (!(d <= tolerance)) failures.push(`animation ${a} frame ${f}: bone ${j} off by ${d / size} of the size`);
        });
        for (const { obj, p, tupleOf, part } of skinned) {
            const world = pose.vertices[p];
            tupleOf.forEach(([vi, ni], gv) => {
                obj.getVertexPosition(gv, v);
                want.set(...turn(world.slice(3 * vi, 3 * vi + 3)).map((x) => x * scale));
                const d = v.distanceTo(want);
                worstVertex = Math.max(worstVertex, d / size);
                if (!(d <= tolerance)) failures.push(`animation ${a} frame ${f}: part ${p} vertex ${vi} off by ${d / size}`);
                const bone = part.vertex_bones[vi];
                if (part.normal_bones[ni] !== bone) return;
                // The engine's normal in model space: its bone's rotation.
                want.set(...turn(apply(pose.transforms, 12 * bone, part.normals.slice(3 * ni, 3 * ni + 3), false)));
                want.normalize();
                joint.multiplyMatrices(obj.skeleton.bones[bone].matrixWorld, obj.skeleton.boneInverses[bone]);
                got.fromBufferAttribute(obj.geometry.attributes.normal, gv);
                got.transformDirection(joint);
                const dn = got.distanceTo(want);
                worstNormal = Math.max(worstNormal, dn);
                if (!(dn <= 1e-4)) failures.push(`animation ${a} frame ${f}: part ${p} normal ${ni} off by ${dn}`);
            });
        }
    }
    action.stop();
}

const name = path.basename(glbPath);
console.log(`${name}: ${animDefs.length} animations, ${count} samples, ${skinned.length} primitives; ` +
    `largest deviation from the pose engine: joints ${worstJoint.toExponential(2)}, ` +
    `vertices ${worstVertex.toExponential(2)} of the ` +
    `model's size ${size.toPrecision(4)}; normals ${worstNormal.toExponential(2)}; ` +
    `${leftOut} triangles left out, ${keptMeeting} kept whose corners meet at rest on different bones`);
if (failures.length) {
    console.log(`${name}: ${failures.length} failed checks:\n  ` + failures.slice(0, 30).join('\n  '));
    process.exit(1);
}
