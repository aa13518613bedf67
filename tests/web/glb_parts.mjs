// A binary glTF file taken apart, so that two exports can be compared but
// for their embedded PNG images: the JSON, the binary chunk without the
// images' bytes, and the images.

export function glbParts(bytes) {
  const b = Buffer.from(bytes);
  if (b.readUInt32LE(0) !== 0x46546c67) throw new Error('not a glb file');
  const jsonLength = b.readUInt32LE(12);
  const json = JSON.parse(b.subarray(20, 20 + jsonLength).toString('utf8'));
  const binStart = 20 + jsonLength + 8;
  const bin = b.subarray(binStart, binStart + b.readUInt32LE(20 + jsonLength));
  const imageViews = new Set((json.images || []).map((i) => i.bufferView));
  const images = (json.images || []).map((i) => {
    const v = json.bufferViews[i.bufferView];
    return bin.subarray(v.byteOffset || 0, (v.byteOffset || 0) + v.byteLength);
  });
  // The binary chunk with the images cut out, in order.
  const kept = [];
  let at = 0;
  const cuts = [...imageViews].map((i) => json.bufferViews[i]).sort((x, y) => (x.byteOffset || 0) - (y.byteOffset || 0));
  for (const v of cuts) {
    kept.push(bin.subarray(at, v.byteOffset || 0));
    // The padding after an image depends on its length.
    at = (v.byteOffset || 0) + v.byteLength;
    while (at % 4 !== 0 && at < bin.length && bin[at] === 0) ++at;
  }
  kept.push(bin.subarray(at));
  return { json, rest: Buffer.concat(kept), images, imageViews };
}

// What must be equal: the JSON with the images' lengths and every offset
// and total they move left out, and the binary chunk without the images.
export function withoutImages(parts) {
  const json = structuredClone(parts.json);
  json.bufferViews = json.bufferViews.map((v, i) => {
    const { byteOffset, byteLength, ...rest } = v;
    return parts.imageViews.has(i) ? rest : { ...rest, byteLength };
  });
  for (const buffer of json.buffers || []) delete buffer.byteLength;
  return { json, rest: parts.rest.toString('base64') };
}
