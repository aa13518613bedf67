// The WebGL renderer: draws the triangle arrays the core's vertex sink made,
// with the projection and model-view matrices of the desktop's frame code,
// and the textures the core resampled. Texture times vertex colour, depth
// test less-or-equal, culling off (the desktop sets only the cull mode), as
// the desktop draws.

const kVertexFloats = 8;  // x y z, r g b, s t

const modelVertexShader = `
attribute vec3 a_position;
attribute vec3 a_colour;
attribute vec2 a_st;
uniform mat4 u_projection;
uniform mat4 u_model_view;
varying vec3 v_colour;
varying vec2 v_st;
void main() {
  gl_Position = u_projection * (u_model_view * vec4(a_position, 1.0));
  // Fixed-function GL clamps a vertex colour before interpolating it.
  v_colour = clamp(a_colour, 0.0, 1.0);
  v_st = a_st;
}`;

// GL_MODULATE on an RGB texture: the texel's colour times the vertex colour.
const modelFragmentShader = `
precision highp float;
uniform sampler2D u_texture;
varying vec3 v_colour;
varying vec2 v_st;
void main() {
  gl_FragColor = vec4(texture2D(u_texture, v_st).rgb * v_colour, 1.0);
}`;

const lineVertexShader = `
attribute vec3 a_position;
uniform mat4 u_projection;
uniform mat4 u_model_view;
void main() {
  gl_Position = u_projection * (u_model_view * vec4(a_position, 1.0));
  gl_PointSize = 5.0;
}`;

const lineFragmentShader = `
precision mediump float;
uniform vec3 u_colour;
void main() { gl_FragColor = vec4(u_colour, 1.0); }`;

function compile(gl, vertexSource, fragmentSource) {
  const program = gl.createProgram();
  for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
  const locations = {};
  for (const name of ['a_position', 'a_colour', 'a_st']) locations[name] = gl.getAttribLocation(program, name);
  for (const name of ['u_projection', 'u_model_view', 'u_texture', 'u_colour']) {
    locations[name] = gl.getUniformLocation(program, name);
  }
  return { program, locations };
}

export class Renderer {
  constructor(canvas) {
    // The drawing buffer is kept so that the picture can be read back and
    // saved after it was shown.
    const gl = canvas.getContext('webgl', { antialias: false, alpha: false, preserveDrawingBuffer: true });
    if (!gl) throw new Error('this browser offers no WebGL');
    this.gl = gl;
    this.model = compile(gl, modelVertexShader, modelFragmentShader);
    this.lines = compile(gl, lineVertexShader, lineFragmentShader);
    this.vertexBuffer = gl.createBuffer();
    this.lineBuffer = gl.createBuffer();
    this.textures = new Map();  // the core's texture names to WebGL textures
  }

  // The images of a freshly loaded model, under the names its upload gave.
  setTextures(images) {
    const gl = this.gl;
    for (const t of this.textures.values()) gl.deleteTexture(t);
    this.textures.clear();
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    for (const { name, width, height, rgba } of images) {
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      this.textures.set(name, t);
    }
  }

  // One frame: `frame` holds the vertices (Float32Array, 8 per vertex), the
  // batches ({texture, first, count}), both matrices, the clear colour and
  // the skeleton when it is shown.
  draw(frame) {
    const gl = this.gl;
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    const [r, g, b] = frame.background;
    gl.clearColor(r, g, b, 0);
    gl.depthMask(true);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(gl.LEQUAL);
    gl.depthRange(0, 1);
    gl.disable(gl.CULL_FACE);
    gl.cullFace(gl.FRONT);

    const { program, locations: at } = this.model;
    gl.useProgram(program);
    gl.uniformMatrix4fv(at.u_projection, false, frame.projection);
    gl.uniformMatrix4fv(at.u_model_view, false, frame.modelView);
    gl.uniform1i(at.u_texture, 0);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.vertexBuffer);
    gl.bufferData(gl.ARRAY_BUFFER, frame.vertices, gl.STREAM_DRAW);
    const stride = kVertexFloats * 4;
    gl.enableVertexAttribArray(at.a_position);
    gl.vertexAttribPointer(at.a_position, 3, gl.FLOAT, false, stride, 0);
    gl.enableVertexAttribArray(at.a_colour);
    gl.vertexAttribPointer(at.a_colour, 3, gl.FLOAT, false, stride, 12);
    gl.enableVertexAttribArray(at.a_st);
    gl.vertexAttribPointer(at.a_st, 2, gl.FLOAT, false, stride, 24);
    for (const batch of frame.batches) {
      gl.bindTexture(gl.TEXTURE_2D, this.textures.get(batch.texture) || null);
      gl.drawArrays(gl.TRIANGLES, batch.first, batch.count);
    }
    gl.disableVertexAttribArray(at.a_colour);
    gl.disableVertexAttribArray(at.a_st);

    if (frame.skeleton) this.drawSkeleton(frame);
  }

  // Each bone as a line from its parent and a point, over the model.
  drawSkeleton(frame) {
    const gl = this.gl;
    const { program, locations: at } = this.lines;
    gl.useProgram(program);
    gl.disable(gl.DEPTH_TEST);
    gl.uniformMatrix4fv(at.u_projection, false, frame.projection);
    gl.uniformMatrix4fv(at.u_model_view, false, frame.modelView);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.lineBuffer);
    gl.enableVertexAttribArray(at.a_position);
    const { lines, points } = frame.skeleton;
    gl.lineWidth(2);
    gl.bufferData(gl.ARRAY_BUFFER, lines, gl.STREAM_DRAW);
    gl.vertexAttribPointer(at.a_position, 3, gl.FLOAT, false, 12, 0);
    gl.uniform3f(at.u_colour, 1.0, 0.85, 0.1);
    gl.drawArrays(gl.LINES, 0, lines.length / 3);
    gl.bufferData(gl.ARRAY_BUFFER, points, gl.STREAM_DRAW);
    gl.vertexAttribPointer(at.a_position, 3, gl.FLOAT, false, 12, 0);
    gl.uniform3f(at.u_colour, 1.0, 0.25, 0.2);
    gl.drawArrays(gl.POINTS, 0, points.length / 3);
    gl.enable(gl.DEPTH_TEST);
  }

  // The picture as RGB rows from the top, as penwick-shot writes it.
  readRgb() {
    const gl = this.gl;
    const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
    const rgba = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    const rgb = new Uint8Array(w * h * 3);
    for (let y = 0; y < h; ++y) {
      const from = (h - 1 - y) * w * 4, to = y * w * 3;
      for (let x = 0; x < w; ++x) {
        rgb[to + x * 3] = rgba[from + x * 4];
        rgb[to + x * 3 + 1] = rgba[from + x * 4 + 1];
        rgb[to + x * 3 + 2] = rgba[from + x * 4 + 2];
      }
    }
    return { width: w, height: h, rgb };
  }
}
