// The page around the program: the canvas, the mouse and the keyboard, the
// downloads and the line under the canvas. Linked into the module (--pre-js),
// so it reaches the wasm exports directly.
var ulpaPage = (function () {
  'use strict';
  var WIDTH = 640, HEIGHT = 480;
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var status = document.getElementById('status');
  var report = document.getElementById('report');
  var running = false;    // the program takes events
  var wake = null;        // resumes the waiting program
  var last = { x: -1, y: -1, buttons: -1 };
  var audio = null;
  var stats = { presents: 0, lastPresentAt: 0 };
  window.ulpaStats = stats;  // for the measurement and test scripts

  // Whole device pixels per screen pixel, as many as the window has room for.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var roomWidth = document.documentElement.clientWidth - 16;
    var roomHeight = window.innerHeight - status.offsetHeight - 24;
    var scale = Math.max(1, Math.floor(Math.min(roomWidth * ratio / WIDTH, roomHeight * ratio / HEIGHT)));
    canvas.style.width = (WIDTH * scale / ratio) + 'px';
    canvas.style.height = (HEIGHT * scale / ratio) + 'px';
  }

  function kick() {
    if (wake) {
      var w = wake;
      wake = null;
      w();
    }
  }

  function clamp(v, low, high) { return v < low ? low : v > high ? high : v; }

  function mouse(e) {
    if (!running) return;
    var r = canvas.getBoundingClientRect();
    var x = clamp(Math.floor((e.clientX - r.left) * WIDTH / r.width), 0, WIDTH - 1);
    var y = clamp(Math.floor((e.clientY - r.top) * HEIGHT / r.height), 0, HEIGHT - 1);
    var buttons = e.buttons & 7;  // bit 0 left, bit 1 right, bit 2 middle, as the mouse driver's
    if (x === last.x && y === last.y && buttons === last.buttons) return;
    last = { x: x, y: y, buttons: buttons };
    _ulpa_web_mouse(x, y, buttons);
    kick();
  }

  canvas.addEventListener('pointerdown', function (e) {
    if (document.activeElement !== canvas) canvas.focus();
    // A drag that leaves the canvas goes on, held at its edge.
    canvas.setPointerCapture(e.pointerId);
    mouse(e);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', function (e) {
    // The browser hands over one move a frame; the moves in between come with
    // it, and each is a state the program must see (a fast drag paints every
    // cell it crosses).
    var moves = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    if (moves.length === 0) moves = [e];
    for (var i = 0; i < moves.length; i++) mouse(moves[i]);
  });
  canvas.addEventListener('pointerup', mouse);
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  canvas.addEventListener('keydown', function (e) {
    if (!running || e.isComposing) return;
    stringToUTF8(e.key, _ulpa_web_key_text(), 64);
    var flags = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.metaKey ? 4 : 0) |
                (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0) |
                (e.location === 3 ? 16 : 0);
    if (_ulpa_web_key(flags)) {
      e.preventDefault();
      kick();
    }
  });

  window.addEventListener('resize', fit);
  fit();
  canvas.focus();

  Module.onAbort = function (what) {
    running = false;
    status.textContent = 'The program stopped unexpectedly (' + what + '). Reload the page to start it again.';
  };

  return {
    started: function () {
      running = true;
      status.textContent = '';
    },
    present: function (rgba, x, y, width, height) {
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, WIDTH * HEIGHT * 4);
      context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, width, height);
      stats.presents++;
      stats.lastPresentAt = performance.now();
    },
    // The program waits until the next event reaches it.
    wait: function (wakeUp) {
      wake = wakeUp;
    },
    blank: function () {
      context.fillStyle = '#000';
      context.fillRect(0, 0, WIDTH, HEIGHT);
    },
    download: function (name, bytes) {
      var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      a.style.display = 'none';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    },
    beep: function () {
      try {
        var Audio = window.AudioContext || window.webkitAudioContext;
        if (!Audio) return;
        if (!audio) audio = new Audio();
        var tone = audio.createOscillator();
        var gain = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = 800;
        gain.gain.value = 0.05;
        tone.connect(gain);
        gain.connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.15);
      } catch (e) {
        // No sound here: the bell stays silent.
      }
    },
    ended: function (code, text) {
      running = false;
      wake = null;
      status.textContent = 'The program has ended with exit code ' + code + '. Reload the page to start it again.';
      if (text) {
        report.textContent = text;
        report.hidden = false;
      }
      fit();
    },
  };
})();
