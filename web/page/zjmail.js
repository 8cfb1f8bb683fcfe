// The page of zjmail serve: draws the frames the program sends on the canvas and sends it the
// keys typed. The wire, both ways, is the program's own (the server only relays it):
//   frames, binary: byte 0 the kind (1 the picture, 2 a change to XOR in), bytes 1-2 the first
//     row and 3-4 the number of rows (little-endian), then a zlib stream of those rows' pixels,
//     two a byte, the left one in the high nibble, each a colour of the 16 below;
//   the end, text: "exit N" and perhaps a reason, then the server closes the connection;
//   keys, text: one character a key, a character below U+0020 being a key code itself.
'use strict';

(() => {
  const WIDTH = 640, HEIGHT = 480;
  const PALETTE = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const canvas = document.getElementById('screen');
  const field = document.getElementById('keys');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const context = canvas.getContext('2d', {alpha: false});
  const image = context.createImageData(WIDTH, HEIGHT);
  const pixels = new Uint8Array(WIDTH * HEIGHT);  // colour numbers, what the canvas shows
  const status = {framesDrawn: 0, bytesReceived: 0, ended: null};
  window.zjmail = status;

  let socket = null;
  let drawn = Promise.resolve();  // frames are drawn one after another, in order

  // A whole number of device pixels to a canvas pixel, as large as the window allows.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / WIDTH,
                                                  window.innerHeight * ratio / HEIGHT)));
    canvas.style.width = (WIDTH * scale / ratio) + 'px';
    canvas.style.height = (HEIGHT * scale / ratio) + 'px';
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function draw(frame) {
    const header = new DataView(frame, 0, 5);
    const kind = header.getUint8(0), first = header.getUint16(1, true);
    const rows = header.getUint16(3, true);
    const band = await inflate(new Uint8Array(frame, 5));
    const data = image.data;
    let at = first * WIDTH;
    for (let i = 0; i < rows * WIDTH / 2; ++i) {
      const pair = band[i];
      for (const colour of [pair >> 4, pair & 15]) {
        const c = kind === 1 ? colour : pixels[at] ^ colour;
        pixels[at] = c;
        const rgb = PALETTE[c];
        data[at * 4] = rgb >> 16;
        data[at * 4 + 1] = (rgb >> 8) & 255;
        data[at * 4 + 2] = rgb & 255;
        data[at * 4 + 3] = 255;
        ++at;
      }
    }
    context.putImageData(image, 0, 0, 0, first, WIDTH, rows);
    ++status.framesDrawn;
  }

  function showNotice(text) {
    noticeText.textContent = text;
    notice.hidden = false;
  }

  function ended(text) {
    const [, code, ...reason] = text.split(' ');
    status.ended = Number(code);
    showNotice(reason.includes('idle')
      ? 'The session ended after a time without keys (status ' + code + ').'
      : 'The session ended (status ' + code + ').');
  }

  function connect() {
    notice.hidden = true;
    status.ended = null;
    const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/session';
    const ws = new WebSocket(url);
    ws.binaryType = 'arraybuffer';
    socket = ws;
    let told = false;
    ws.onmessage = (event) => {
      if (typeof event.data === 'string') {
        told = true;
        drawn = drawn.then(() => ended(event.data));
        return;
      }
      status.bytesReceived += event.data.byteLength;
      drawn = drawn.then(() => draw(event.data)).catch(() => ws.close());
    };
    ws.onclose = (event) => {
      if (socket === ws) socket = null;
      if (told) return;
      drawn = drawn.then(() => {
        status.ended = 'dropped';
        showNotice('The connection dropped' + (event.reason ? ': ' + event.reason : '') + '.');
      });
    };
  }

  function send(keys) {
    if (keys && socket && socket.readyState === WebSocket.OPEN) socket.send(keys);
  }

  const WITHOUT_CHARACTER = new Set([
    'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'Insert', 'Delete',
    'PageUp', 'PageDown',
  ]);
  const CONTROL = {Enter: '\r', Backspace: '\b', Tab: '\t', Escape: '\x1b'};

  // The key's code as the program takes it, or null for a key that is none of its business.
  function keyText(event) {
    const ctrl = event.ctrlKey && !event.altKey;  // Ctrl+Alt is AltGr on some keyboards
    if (ctrl && /^[a-zA-Z]$/.test(event.key))
      return String.fromCharCode(event.key.toLowerCase().charCodeAt(0) - 96);
    if (event.key in CONTROL) return CONTROL[event.key];
    if (WITHOUT_CHARACTER.has(event.key) || /^F([1-9]|1[0-9]|2[0-4])$/.test(event.key))
      return '\0';
    if ([...event.key].length === 1 && !ctrl && !event.metaKey) return event.key;
    return null;
  }

  document.addEventListener('keydown', (event) => {
    // Without a session the keys are the page's own: Enter on "Start again", say.
    if (event.isComposing || !socket) return;
    const text = keyText(event);
    if (text === null) return;
    event.preventDefault();  // Backspace, Tab and the rest stay in the page
    send(text);
  });

  // A phone's keyboard types into the field without telling which key: what it typed is sent.
  field.addEventListener('input', (event) => {
    if (event.isComposing) return;  // a word being composed is sent once it is done
    if (event.inputType === 'deleteContentBackward') send('\b');
    else if (event.inputType === 'insertLineBreak') send('\r');
    else if (event.data) send(event.data);
    field.value = '';
  });
  field.addEventListener('compositionend', (event) => {
    send(event.data);
    field.value = '';
  });
  canvas.addEventListener('click', () => field.focus());
  document.getElementById('again').addEventListener('click', connect);
  window.addEventListener('resize', fit);
  fit();
  connect();
})();
