'use strict';
// The matrix's web page: the routing grid and the scenes, kept up to date
// from the service's event stream. No library, nothing fetched from
// elsewhere.
(function () {
  const params = new URLSearchParams(location.search);
  if (params.get('token')) sessionStorage.setItem('token', params.get('token'));
  const token = sessionStorage.getItem('token') || '';
  const state = { inputs: 4, outputs: 4, routing: {}, names: { inputs: {}, outputs: {} }, up: false };

  function letter(output) { return String.fromCharCode(64 + output); }

  function say(text) { document.getElementById('message').textContent = text || ''; }

  async function call(method, path, body) {
    const headers = { 'Content-Type': 'application/json' };
    if (token) headers.Authorization = 'Bearer ' + token;
    const response = await fetch('/api/v1/' + path, {
      method, headers, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json().catch(() => ({}));
    if (!response.ok) throw new Error(json.message || response.statusText);
    return json;
  }

  function showLink(up, text) {
    state.up = up;
    const link = document.getElementById('link');
    link.className = 'link ' + (up ? 'up' : 'down');
    link.textContent = text;
  }

  function label(side, port) {
    const name = state.names[side][port];
    return name ? port + ' ' + name : String(port);
  }

  function drawGrid() {
    const grid = document.getElementById('grid');
    grid.textContent = '';
    const head = grid.insertRow();
    head.appendChild(document.createElement('th'));
    for (let input = 1; input <= state.inputs; input++) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = label('inputs', String(input));
      head.appendChild(th);
    }
    for (let output = 1; output <= state.outputs; output++) {
      const row = grid.insertRow();
      const th = document.createElement('th');
      th.scope = 'row';
      th.className = 'output';
      th.textContent = label('outputs', letter(output));
      row.appendChild(th);
      for (let input = 1; input <= state.inputs; input++) {
        const button = document.createElement('button');
        button.className = 'cross';
        button.dataset.output = letter(output);
        button.dataset.input = String(input);
        button.textContent = String(input);
        button.setAttribute('aria-label', 'output ' + label('outputs', letter(output)) +
                                          ' from input ' + label('inputs', String(input)));
        button.addEventListener('click', () => route(letter(output), input, button));
        row.insertCell().appendChild(button);
      }
    }
    showRouting();
  }

  function showRouting() {
    for (const button of document.querySelectorAll('button.cross')) {
      const shown = state.routing[button.dataset.output] === Number(button.dataset.input);
      button.setAttribute('aria-pressed', shown ? 'true' : 'false');
    }
  }

  async function route(output, input, button) {
    button.classList.add('pending');
    try {
      const result = await call('PUT', 'routing/' + output, { input });
      Object.assign(state.routing, result.routing);
      showRouting();
      say('');
    } catch (error) {
      say('Output ' + output + ' not switched: ' + error.message);
    } finally {
      button.classList.remove('pending');
    }
  }

  async function loadScenes() {
    const list = document.getElementById('scenes');
    let scenes = [];
    try { scenes = await call('GET', 'scenes'); } catch (error) { say(error.message); }
    list.textContent = '';
    for (const scene of scenes) {
      const item = document.createElement('li');
      const name = document.createElement('span');
      name.textContent = scene.name;
      const recall = document.createElement('button');
      recall.textContent = 'Recall';
      recall.addEventListener('click', () => act('POST', scene.name, '/recall', 'recalled'));
      const remove = document.createElement('button');
      remove.textContent = 'Delete';
      remove.addEventListener('click', () => {
        if (confirm('Delete the scene "' + scene.name + '"?')) act('DELETE', scene.name, '', 'deleted');
      });
      item.append(name, recall, remove);
      list.appendChild(item);
    }
  }

  async function act(method, name, suffix, done) {
    try {
      await call(method, 'scenes/' + encodeURIComponent(name) + suffix);
      say('');
      document.getElementById('message').textContent = '';
      await loadScenes();
    } catch (error) {
      say('Scene "' + name + '" not ' + done + ': ' + error.message);
    }
  }

  document.getElementById('save-scene').addEventListener('submit', async (event) => {
    event.preventDefault();
    const field = document.getElementById('scene-name');
    const name = field.value.trim();
    if (!name) return;
    await act('PUT', name, '', 'saved');
    field.value = '';
  });

  function follow() {
    const events = new EventSource('/api/v1/events' + (token ? '?token=' + encodeURIComponent(token) : ''));
    events.addEventListener('state', (event) => {
      const data = JSON.parse(event.data);
      state.routing = data.routing;
      showLink(data.up, data.up ? data.link : data.link + ' is down');
      showRouting();
    });
    events.addEventListener('routing', (event) => {
      state.routing = JSON.parse(event.data).routing;
      showRouting();
    });
    events.addEventListener('link', (event) => {
      const data = JSON.parse(event.data);
      showLink(data.up, data.up ? 'connected' : 'link down: ' + data.reason);
    });
    events.addEventListener('standby', () => say('The matrix is in standby.'));
    events.onerror = () => showLink(false, 'service unreachable, retrying…');
  }

  async function start() {
    try {
      const link = await call('GET', 'link');
      const [inputs, outputs] = link.size.split('x').map(Number);
      Object.assign(state, { inputs, outputs });
      showLink(link.up, link.up ? link.link : link.link + ' is down');
      state.names = await call('GET', 'names');
    } catch (error) {
      say(error.message);
    }
    drawGrid();
    follow();
    loadScenes();
    try {
      state.routing = await call('GET', 'routing');
      showRouting();
    } catch (error) {
      say('Routing not read: ' + error.message);
    }
  }

  start();
})();
