// The core's C functions with JavaScript arguments: strings in and out,
// the frame's arrays as views of the module's memory.

export class Core {
  constructor(module) {
    this.m = module;
  }

  // Calls `name` with `strings` copied into the module's memory first.
  withStrings(strings, fn) {
    const m = this.m;
    const pointers = strings.map((s) => {
      const size = m.lengthBytesUTF8(s) + 1;
      const p = m._malloc(size);
      m.stringToUTF8(s, p, size);
      return p;
    });
    try {
      return fn(...pointers);
    } finally {
      for (const p of pointers) m._free(p);
    }
  }

  text(pointer) {
    return this.m.UTF8ToString(pointer);
  }

  call(name, ...args) {
    return this.m['_pw_' + name](...args);
  }

  // Hands the files over, replacing those handed over before.
  setFiles(files) {
    this.call('files_clear');
    for (const f of files) this.addFile(f);
  }

  addFile({ name, bytes }) {
    const slot = this.withStrings([name], (p) => this.call('file_slot', p, bytes.length));
    this.m.HEAPU8.set(bytes, slot);
  }

  mainFile() {
    return this.text(this.call('main_file'));
  }

  // 0 shown, 1 a file could not be opened, 2 a damaged file.
  open(path) {
    return this.withStrings([path], (p) => this.call('open', p));
  }

  message() {
    return this.text(this.call('message'));
  }

  missing() {
    return this.text(this.call('missing'));
  }

  findSequence(key) {
    return this.withStrings([key], (p) => this.call('find_sequence', p));
  }

  // The resampled images of the last load, copied out of the module.
  takeTextures() {
    const images = [];
    const count = this.call('texture_count');
    for (let i = 0; i < count; ++i) {
      const width = this.call('texture_width', i), height = this.call('texture_height', i);
      const p = this.call('texture_rgba', i);
      images.push({ name: this.call('texture_name', i), width, height,
                    rgba: this.m.HEAPU8.slice(p, p + width * height * 4) });
    }
    this.call('textures_release');
    return images;
  }

  floats(pointer, count) {
    return this.m.HEAPF32.subarray(pointer >> 2, (pointer >> 2) + count);
  }

  // One frame at millisecond tick `now`: played on, drawn into arrays.
  frame(now, aspect) {
    const batchCount = this.call('frame', now >>> 0);
    const vertices = this.floats(this.call('vertices'), this.call('vertex_count') * 8);
    const b = this.call('batches') >> 2;
    const heap = this.m.HEAPU32;
    const batches = [];
    for (let i = 0; i < batchCount; ++i) {
      batches.push({ texture: heap[b + i * 3] | 0, first: heap[b + i * 3 + 1], count: heap[b + i * 3 + 2] });
    }
    const projection = this.floats(this.call('projection', aspect), 16).slice();
    const modelView = this.floats(this.call('model_view'), 16).slice();
    const bg = this.floats(this.call('background'), 3);
    let skeleton = null;
    if (this.call('skeleton_shown')) {
      const bones = this.call('skeleton');
      skeleton = { lines: this.floats(this.call('skeleton_lines'), this.call('skeleton_line_count') * 6).slice(),
                   points: this.floats(this.call('skeleton_points'), bones * 3).slice() };
    }
    return { vertices, batches, projection, modelView, background: [bg[0], bg[1], bg[2]], skeleton };
  }

  view() {
    const v = this.floats(this.call('view'), 5);
    return { pan_x: v[0], pan_y: v[1], zoom_z: v[2], turn_y: v[3], turn_x: v[4] };
  }

  infoRows() {
    const rows = [];
    for (let i = 0; i < 5; ++i) rows.push(this.text(this.call('info_row', i)));
    return rows;
  }
}
