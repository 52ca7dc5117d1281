'use strict';
// The matrix's web page: the routing grid and the scenes, kept up to date
// from the service's event stream, and for a service holding several
// matrices the list of them, the one shown named in the address (#/hall).
// No library, nothing fetched from elsewhere.
(function () {
  // A token given in the address is kept for this tab and taken out of the
  // address, where it would stay in the history.
  const params = new URLSearchParams(location.search);
  if (params.get('token')) {
    sessionStorage.setItem('token', params.get('token'));
    params.delete('token');
    history.replaceState(null, '', location.pathname + (params.toString() ? '?' + params : ''));
  }
  let token = sessionStorage.getItem('token') || '';
  const state = { inputs: 4, outputs: 4, routing: {}, names: { inputs: {}, outputs: {} }, up: false };
  let events = null;
  let rackEvents = null;
  // The matrix shown: its name from the address, or the service's first.
  let matrix = chosen();
  const rack = new Map();

  function chosen() { return decodeURIComponent(location.hash.replace(/^#\/?/, '')); }
  function base() { return matrix ? 'matrices/' + encodeURIComponent(matrix) + '/' : ''; }
  function tokenQuery(separator) {
    return token ? separator + 'token=' + encodeURIComponent(token) : '';
  }

  // What failed, said once, in the user's words where the service has a word for it.
  const kWords = {
    'no-answer': 'no answer from the matrix',
    'link-down': 'the matrix is not connected',
    'standby': 'the matrix is in standby',
    'busy': 'the matrix is busy; try again',
    'queue-timeout': 'the matrix is busy; try again',
    'refused': 'the matrix did not take it',
  };

  function letter(output) { return String.fromCharCode(64 + output); }

  function say(text) { document.getElementById('message').textContent = text || ''; }

  class Unauthorized extends Error {}

  // `path` below the shown matrix's, or below /api/v1 itself when `whole`.
  async function call(method, path, body, whole) {
    const headers = { 'Content-Type': 'application/json' };
    if (token) headers.Authorization = 'Bearer ' + token;
    const response = await fetch('/api/v1/' + (whole ? '' : base()) + path, {
      method, headers, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json().catch(() => ({}));
    if (response.status === 401) throw new Unauthorized(json.message || 'a token is needed');
    if (!response.ok) throw new Error(kWords[json.error] || json.message || response.statusText);
    return json;
  }

  function askForToken() {
    document.getElementById('token-form').hidden = false;
    document.getElementById('token').focus();
  }

  function showLink(up, text) {
    state.up = up;
    const link = document.getElementById('link');
    link.className = 'link ' + (up ? 'up' : 'down');
    link.textContent = text;
    // While the link is down the grid shows what was last known: dimmed,
    // not clickable, and saying so.
    document.getElementById('grid').classList.toggle('stale', !up);
    document.getElementById('stale').hidden = up;
    for (const button of document.querySelectorAll('button.cross')) button.disabled = !up;
    if (up) say('');
  }

  function label(side, port) {
    const name = state.names[side][port];
    return name ? port + ' ' + name : String(port);
  }

  function crosspoints() { return Array.from(document.querySelectorAll('button.cross')); }

  // One tab stop for the grid: the arrow keys move between its crosspoints.
  function moveFocus(button, key) {
    const output = button.dataset.output.charCodeAt(0) - 64;
    const input = Number(button.dataset.input);
    const moves = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0],
                    Home: [0, 1 - input], End: [0, state.inputs - input] };
    const [down, right] = moves[key];
    const to = document.querySelector('button.cross[data-output="' +
        letter(Math.min(state.outputs, Math.max(1, output + down))) + '"][data-input="' +
        Math.min(state.inputs, Math.max(1, input + right)) + '"]');
    if (!to) return;
    for (const each of crosspoints()) each.tabIndex = each === to ? 0 : -1;
    to.focus();
  }

  function drawGrid() {
    const grid = document.getElementById('grid');
    const focused = document.activeElement && document.activeElement.classList.contains('cross')
      ? document.activeElement.dataset : null;
    grid.textContent = '';
    const head = grid.insertRow();
    head.appendChild(document.createElement('td'));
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
        button.tabIndex = -1;
        button.disabled = !state.up;
        button.setAttribute('aria-label', 'output ' + label('outputs', letter(output)) +
                                          ' from input ' + label('inputs', String(input)));
        button.addEventListener('click', () => route(letter(output), input, button));
        button.addEventListener('keydown', (event) => {
          if (!(event.key in { ArrowLeft: 1, ArrowRight: 1, ArrowUp: 1, ArrowDown: 1, Home: 1, End: 1 })) return;
          event.preventDefault();
          moveFocus(button, event.key);
        });
        row.insertCell().appendChild(button);
      }
    }
    const again = focused && document.querySelector('button.cross[data-output="' + focused.output +
                                                     '"][data-input="' + focused.input + '"]');
    (again || crosspoints()[0]).tabIndex = 0;
    if (again) again.focus();
    showRouting();
  }

  function showRouting() {
    for (const button of crosspoints()) {
      const shown = state.routing[button.dataset.output] === Number(button.dataset.input);
      button.setAttribute('aria-pressed', shown ? 'true' : 'false');
    }
  }

  function useNames(names) {
    if (!names || JSON.stringify(names) === JSON.stringify(state.names)) return;
    state.names = names;
    drawGrid();
  }

  async function route(output, input, button) {
    button.classList.add('pending');
    try {
      const result = await call('PUT', 'routing/' + output, { input });
      Object.assign(state.routing, result.routing);
      showRouting();
      say('');
    } catch (error) {
      if (error instanceof Unauthorized) askForToken();
      say('Output ' + output + ' not switched: ' + error.message);
    } finally {
      button.classList.remove('pending');
    }
  }

  async function loadScenes() {
    const list = document.getElementById('scenes');
    let scenes = [];
    try { scenes = await call('GET', 'scenes'); } catch (error) { say('Scenes not read: ' + error.message); }
    list.textContent = '';
    for (const scene of scenes) {
      const item = document.createElement('li');
      const name = document.createElement('span');
      name.textContent = scene.name;
      const recall = document.createElement('button');
      recall.textContent = 'Recall';
      recall.setAttribute('aria-label', 'Recall the scene ' + scene.name);
      recall.addEventListener('click', () => act('POST', scene.name, '/recall', 'recalled'));
      const remove = document.createElement('button');
      remove.textContent = 'Delete';
      remove.setAttribute('aria-label', 'Delete the scene ' + scene.name);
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
    } catch (error) {
      if (error instanceof Unauthorized) askForToken();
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

  document.getElementById('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    token = document.getElementById('token').value.trim();
    sessionStorage.setItem('token', token);
    document.getElementById('token-form').hidden = true;
    say('');
    start();
    loadRack();
  });

  function follow() {
    if (events) events.close();
    events = new EventSource('/api/v1/' + base() + 'events' + tokenQuery('?'));
    events.addEventListener('state', (event) => {
      const data = JSON.parse(event.data);
      if (data.routing) state.routing = data.routing;
      useNames(data.names);
      showLink(data.up, data.up ? data.link : data.link + ' is down');
      showRouting();
    });
    events.addEventListener('routing', (event) => {
      const data = JSON.parse(event.data);
      state.routing = data.routing;
      useNames(data.names);
      showRouting();
    });
    events.addEventListener('names', (event) => useNames(JSON.parse(event.data)));
    events.addEventListener('scene-saved', loadScenes);
    events.addEventListener('scene-deleted', loadScenes);
    events.addEventListener('link', (event) => {
      const data = JSON.parse(event.data);
      showLink(data.up, data.up ? 'connected' : 'link down: ' + data.reason);
    });
    events.addEventListener('standby', () => say('The matrix is in standby.'));
    events.onerror = () => showLink(false, 'service unreachable, retrying…');
  }

  function drawRack() {
    const nav = document.getElementById('rack');
    nav.hidden = rack.size < 2;
    const list = document.getElementById('matrices');
    list.textContent = '';
    const shown = matrix || (rack.size ? rack.keys().next().value : '');
    for (const [name, up] of rack) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = '#/' + encodeURIComponent(name);
      link.textContent = name;
      if (name === shown) link.setAttribute('aria-current', 'page');
      const status = document.createElement('span');
      status.className = up ? 'up' : 'down';
      status.textContent = up ? 'connected' : 'down';
      item.append(link, ' ', status);
      list.appendChild(item);
    }
  }

  // The rack's matrices and their links, followed as long as the page is open.
  async function loadRack() {
    try {
      for (const each of await call('GET', 'matrices', undefined, true)) rack.set(each.name, each.up);
    } catch (error) {
      return;
    }
    drawRack();
    if (rack.size < 2 || rackEvents) return;
    rackEvents = new EventSource('/api/v1/events?matrix=all' + tokenQuery('&'));
    const note = (event) => {
      const data = JSON.parse(event.data);
      rack.set(data.matrix, data.up);
      drawRack();
    };
    rackEvents.addEventListener('state', note);
    rackEvents.addEventListener('link', note);
  }

  window.addEventListener('hashchange', () => {
    matrix = chosen();
    Object.assign(state, { inputs: 4, outputs: 4, routing: {}, names: { inputs: {}, outputs: {} } });
    say('');
    drawRack();
    drawGrid();
    start();
  });

  async function start() {
    try {
      const link = await call('GET', 'link');
      const [inputs, outputs] = link.size.split('x').map(Number);
      Object.assign(state, { inputs, outputs });
      state.names = await call('GET', 'names');
      drawGrid();
      showLink(link.up, link.up ? link.link : link.link + ' is down');
    } catch (error) {
      if (error instanceof Unauthorized) {
        askForToken();
        say('This service wants its token.');
        return;
      }
      say(error.message);
    }
    follow();
    loadScenes();
    try {
      state.routing = await call('GET', 'routing');
      showRouting();
    } catch (error) {
      say('Routing not read: ' + error.message);
    }
  }

  drawGrid();
  start();
  loadRack();
})();
