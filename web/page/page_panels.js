// The inspector's panels as HTML: sequences, transport, controllers and
// blends, the body part by part, the skin family, skeleton, background and
// view. Every change goes through the core (the inspector's settings rules);
// the panels only show what the core then holds.

function el(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  Object.assign(e, props);
  for (const c of children) e.append(c);
  return e;
}

function section(title, ...children) {
  return el('section', {}, el('h2', { textContent: title }), ...children);
}

// The value as the inspector prints it.
function shown(v) {
  return Number.isInteger(v) ? String(v) : v.toFixed(3);
}

// A slider over start .. end for a value the core quantises; a range that is
// not finite is shown as text, as the inspector does.
function rangeControl(label, start, end, value, set, id) {
  const row = el('div', { className: 'row' });
  const name = el('label', { textContent: label });
  const readout = el('output', { id: id + '-value', textContent: shown(value) });
  const lo = Math.min(start, end), hi = Math.max(start, end);
  if (!Number.isFinite(lo) || !Number.isFinite(hi) || Math.abs(hi - lo) > 1.7e38) {
    row.append(name, el('span', { textContent: `range ${start} to ${end}` }), readout);
    return row;
  }
  const slider = el('input', { type: 'range', id, min: lo, max: hi, step: 'any', value });
  slider.addEventListener('input', () => {
    readout.textContent = shown(set(Number(slider.value)));
  });
  name.htmlFor = id;
  row.append(name, slider, readout);
  return row;
}

export class Panels {
  constructor(root, core, actions) {
    this.root = root;
    this.core = core;
    this.actions = actions;  // resetView
  }

  // Builds every panel for the model now shown.
  build() {
    const c = this.core;
    this.root.replaceChildren(this.sequences(), this.transport(), this.controllers(), this.bodies(),
                              this.display());
    this.refresh();
    void c;
  }

  sequences() {
    const c = this.core;
    const table = el('table', { id: 'sequences' });
    table.append(el('tr', {}, ...['name', 'fps', 'frames', 'ms'].map((h) => el('th', { textContent: h }))));
    for (let i = 0; i < c.call('sequence_count'); ++i) {
      const tr = el('tr', { tabIndex: 0 });
      tr.dataset.index = i;
      tr.append(el('td', { textContent: c.text(c.call('sequence_name', i)) }),
                el('td', { textContent: shown(Math.round(c.call('sequence_fps', i) * 1000) / 1000) }),
                el('td', { textContent: c.call('sequence_frames', i) }),
                el('td', { textContent: c.call('sequence_length_ms', i) }));
      tr.addEventListener('click', () => {
        c.call('choose_sequence', i);
        this.build();
      });
      table.append(tr);
    }
    return section('Sequences', table);
  }

  transport() {
    const c = this.core;
    const play = el('button', { id: 'play' });
    play.addEventListener('click', () => {
      c.call('set_playing', c.call('playing') ? 0 : 1);
      this.refresh();
    });
    const back = el('button', { id: 'step-back', textContent: '◀ step' });
    back.addEventListener('click', () => { c.call('step', -1); this.refresh(); });
    const forward = el('button', { id: 'step-forward', textContent: 'step ▶' });
    forward.addEventListener('click', () => { c.call('step', 1); this.refresh(); });
    const frames = c.call('frame_count');
    const slider = el('input', { type: 'range', id: 'frame', min: 0, max: Math.max(frames - 1, 0), step: 'any' });
    slider.addEventListener('input', () => {
      c.call('set_frame', Number(slider.value));
      this.refresh();
    });
    const speed = el('input', { type: 'number', id: 'speed', min: 0.1, max: 4, step: 0.1, value: c.call('speed') });
    speed.addEventListener('change', () => { speed.value = c.call('set_speed', Number(speed.value)); });
    this.frameSlider = slider;
    this.frameReadout = el('output', { id: 'frame-value' });
    this.playButton = play;
    return section('Playback', el('div', { className: 'row' }, play, back, forward),
                   el('div', { className: 'row' }, el('label', { textContent: 'frame', htmlFor: 'frame' }), slider,
                      this.frameReadout),
                   el('div', { className: 'row' }, el('label', { textContent: 'speed', htmlFor: 'speed' }), speed));
  }

  controllers() {
    const c = this.core;
    const out = [];
    for (let i = 0; i < c.call('controller_count'); ++i) {
      const channel = c.call('controller_channel', i);
      const label = channel === 4 ? `aux (controller ${i})` : `controller ${i} (ch ${channel})`;
      out.push(rangeControl(label, c.call('controller_start', i), c.call('controller_end', i),
                            c.call('controller_value', i), (v) => c.call('set_controller', i, v), `controller-${i}`));
    }
    if (out.length === 0) out.push(el('p', { className: 'none', textContent: 'no controllers' }));
    let blends = 0;
    for (let axis = 0; axis < 2; ++axis) {
      if (c.call('blend_type', axis) === 0) continue;
      ++blends;
      out.push(rangeControl(`blend ${axis}`, c.call('blend_start', axis), c.call('blend_end', axis),
                            c.call('blend_value', axis), (v) => c.call('set_blend', axis, v), `blend-${axis}`));
    }
    if (blends === 0) out.push(el('p', { className: 'none', textContent: 'the sequence does not blend' }));
    return section('Controllers', ...out);
  }

  bodies() {
    const c = this.core;
    const out = [];
    for (let part = 0; part < c.call('body_part_count'); ++part) {
      const select = el('select', { id: `part-${part}` });
      for (let k = 0; k < c.call('submodel_count', part); ++k) {
        select.append(el('option', { value: k, textContent: c.text(c.call('submodel_name', part, k)) || `submodel ${k}` }));
      }
      select.value = c.call('part_choice', part);
      select.addEventListener('change', () => {
        c.call('choose_submodel', part, Number(select.value));
        this.refresh();
      });
      out.push(el('div', { className: 'row' },
                  el('label', { textContent: c.text(c.call('body_part_name', part)) || `part ${part}`, htmlFor: select.id }),
                  select));
    }
    const skins = el('select', { id: 'skin' });
    for (let k = 0; k < c.call('skin_count'); ++k) skins.append(el('option', { value: k, textContent: `family ${k}` }));
    skins.value = c.call('skin');
    skins.addEventListener('change', () => c.call('choose_skin', Number(skins.value)));
    out.push(el('div', { className: 'row' }, el('label', { textContent: 'skin', htmlFor: 'skin' }), skins));
    return section('Body', ...out);
  }

  display() {
    const c = this.core;
    const skeleton = el('input', { type: 'checkbox', id: 'skeleton', checked: !!c.call('skeleton_shown') });
    skeleton.addEventListener('change', () => c.call('show_skeleton', skeleton.checked ? 1 : 0));
    const bg = c.floats(c.call('background'), 3);
    const hex = '#' + Array.from(bg, (v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
    const colour = el('input', { type: 'color', id: 'background', value: hex });
    colour.addEventListener('input', () => {
      const v = colour.value;
      c.call('set_background', parseInt(v.slice(1, 3), 16) / 255, parseInt(v.slice(3, 5), 16) / 255,
             parseInt(v.slice(5, 7), 16) / 255);
    });
    const reset = el('button', { id: 'reset-view', textContent: 'reset view' });
    reset.addEventListener('click', () => this.actions.resetView());
    return section('Display',
                   el('div', { className: 'row' }, skeleton, el('label', { textContent: 'skeleton', htmlFor: 'skeleton' })),
                   el('div', { className: 'row' }, el('label', { textContent: 'background', htmlFor: 'background' }), colour),
                   el('div', { className: 'row' }, reset));
  }

  // What changes while the model plays: the frame, play state, body choice.
  refresh() {
    const c = this.core;
    if (!this.frameSlider) return;
    const f = c.call('frame_now');
    if (document.activeElement !== this.frameSlider) this.frameSlider.value = f;
    this.frameReadout.textContent = f.toFixed(2);
    this.playButton.textContent = c.call('playing') ? 'pause' : 'play';
    const current = c.call('sequence');
    for (const tr of this.root.querySelectorAll('#sequences tr[data-index]')) {
      tr.classList.toggle('current', Number(tr.dataset.index) === current);
    }
    for (let part = 0; part < c.call('body_part_count'); ++part) {
      const select = this.root.querySelector(`#part-${part}`);
      if (select && document.activeElement !== select) select.value = c.call('part_choice', part);
    }
  }
}
