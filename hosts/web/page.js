// The page around the program: the canvas, the mouse and the keyboard, the
// downloads, the notice over the canvas and the help under it. Linked into the
// module (--pre-js), so it reaches the wasm exports directly.
var ulpaPage = (function () {
  'use strict';
  var WIDTH = 640, HEIGHT = 480;
  var CANVAS_TOP = 40;    // the left button paints below this row, and picks on it and above
  var MARGIN = 8;         // CSS pixels around the picture and between it and the help
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var stage = document.getElementById('stage');
  var notice = document.getElementById('notice');
  var message = document.getElementById('message');
  var report = document.getElementById('report');
  var again = document.getElementById('again');
  var bar = document.getElementById('bar');
  var size = document.getElementById('size');
  var openButton = document.getElementById('open');
  var picker = document.getElementById('picker');
  var refusal = document.getElementById('refusal');
  var running = false;    // the program takes events
  var wake = null;        // resumes the waiting program
  var unsaved = false;    // the picture was painted on since it was last downloaded
  var last = { x: -1, y: -1, buttons: -1 };
  var audio = null;
  // For the measurement and test scripts; the times say where the load's time goes.
  var stats = { presents: 0, lastPresentAt: 0, firstPresentAt: 0,
                scriptAt: performance.now(), compiledAt: 0, instantiatedAt: 0, startedAt: 0 };
  window.ulpaStats = stats;

  // Screen pixels to device pixels: the largest whole number that fits the
  // window, or when not even one does, the largest whole fraction 1/n that
  // keeps the screen a whole number of device pixels wide and high (n divides
  // 160, the largest common divisor of 640 and 480). Whole device pixels keep
  // every pixel of the picture the same size and its edges sharp.
  function deviceScale(roomWidth, roomHeight) {
    var up = Math.floor(Math.min(roomWidth / WIDTH, roomHeight / HEIGHT));
    if (up >= 1) return { times: up, over: 1 };
    for (var n = 2; n < 160; n++)
      if (160 % n === 0 && WIDTH / n <= roomWidth && HEIGHT / n <= roomHeight) return { times: 1, over: n };
    return { times: 1, over: 160 };
  }

  // The smallest number of CSS pixels that is a whole number of device pixels
  // too (2 at a ratio of 1.5, 4 at 1.75). A browser that scales the page after
  // laying it out rounds every box to whole CSS pixels first: only boxes on
  // this grid keep the picture's edges on device pixels, without a seam.
  function cssStep(ratio) {
    for (var q = 1; q <= 16; q++)
      if (Math.abs(q * ratio - Math.round(q * ratio)) < 1e-6) return q;
    return 1;
  }

  // Two ways to show the screen. Where the picture's size in CSS pixels is
  // whole, the canvas is the screen itself, 640 x 480, and the browser scales
  // it by whole device pixels: the quickest way, and the usual one. Elsewhere
  // (a ratio of 1.5 or 3, a picture shown at a fraction) the screen lives in
  // `frame`, and the canvas holds the device's own pixels, with the picture
  // drawn onto them block by block.
  var direct = true;
  var frame = null, frameContext = null;
  // Where the picture lies on the canvas, in the canvas's own pixels.
  var picture = { x: 0, y: 0, width: WIDTH, height: HEIGHT };

  function screenCanvas() { return direct ? canvas : frame; }
  function screenContext() { return direct ? context : frameContext; }

  // Part of the frame onto the canvas, each screen pixel a block of whole
  // device pixels.
  function show(x, y, width, height) {
    var sx = picture.width / WIDTH, sy = picture.height / HEIGHT;
    context.drawImage(frame, x, y, width, height,
                      picture.x + x * sx, picture.y + y * sy, width * sx, height * sy);
  }

  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var step = cssStep(ratio);
    var scale;
    // Twice at most: the note on the size can change the help's height.
    for (var pass = 0; pass < 2; pass++) {
      var roomWidth = (document.documentElement.clientWidth - 2 * MARGIN) * ratio;
      var roomHeight = (window.innerHeight - bar.offsetHeight - 3 * MARGIN) * ratio;
      scale = deviceScale(roomWidth, roomHeight);
      var note = scale.over > 1 ? ' The picture is shown at 1/' + scale.over + ' of its size to fit the window.' : '';
      if (size.textContent === note) break;
      size.textContent = note;
    }
    var pictureWidth = WIDTH * scale.times / scale.over, pictureHeight = HEIGHT * scale.times / scale.over;
    // The canvas on the grid, as much larger than the picture as that takes;
    // the picture in its middle on whole device pixels.
    var cssWidth = Math.ceil(pictureWidth / ratio / step - 1e-9) * step;
    var cssHeight = Math.ceil(pictureHeight / ratio / step - 1e-9) * step;
    var left = Math.max(0, Math.floor((document.documentElement.clientWidth - cssWidth) / 2 / step) * step);
    var top = Math.ceil(MARGIN / step) * step;
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    stage.style.width = cssWidth + 'px';
    stage.style.marginLeft = left + 'px';
    stage.style.marginTop = top + 'px';

    var deviceWidth = Math.round(cssWidth * ratio), deviceHeight = Math.round(cssHeight * ratio);
    var fits = scale.over === 1 && deviceWidth === pictureWidth && deviceHeight === pictureHeight;
    if (fits && direct) return;
    if (!frame) {
      frame = document.createElement('canvas');
      frame.width = WIDTH;
      frame.height = HEIGHT;
      frameContext = frame.getContext('2d', { alpha: false });
    }
    if (direct) frameContext.drawImage(canvas, 0, 0);  // the screen so far, before the canvas is resized
    direct = fits;
    canvas.width = direct ? WIDTH : deviceWidth;  // clears the canvas, and its settings
    canvas.height = direct ? HEIGHT : deviceHeight;
    if (direct) {
      picture = { x: 0, y: 0, width: WIDTH, height: HEIGHT };
      context.drawImage(frame, 0, 0);
      return;
    }
    picture = { x: Math.floor((deviceWidth - pictureWidth) / 2), y: Math.floor((deviceHeight - pictureHeight) / 2),
                width: pictureWidth, height: pictureHeight };
    context.imageSmoothingEnabled = false;
    context.fillStyle = getComputedStyle(document.body).backgroundColor;
    context.fillRect(0, 0, deviceWidth, deviceHeight);
    show(0, 0, WIDTH, HEIGHT);
  }

  // The picture's place on the page, in CSS pixels.
  function pictureBox() {
    var r = canvas.getBoundingClientRect();
    var ratio = r.width / canvas.width;
    return { x: r.left + picture.x * ratio, y: r.top + picture.y * ratio,
             width: picture.width * ratio, height: picture.height * ratio };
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
    var r = pictureBox();
    var x = clamp(Math.floor((e.clientX - r.x) * WIDTH / r.width), 0, WIDTH - 1);
    var y = clamp(Math.floor((e.clientY - r.y) * HEIGHT / r.height), 0, HEIGHT - 1);
    var buttons = e.buttons & 7;  // bit 0 left, bit 1 right, bit 2 middle, as the mouse driver's
    if (x === last.x && y === last.y && buttons === last.buttons) return;
    last = { x: x, y: y, buttons: buttons };
    // Only the left button alone below the palette bar paints; guarding a few
    // times too often (a cell painted its own colour) is cheaper than a
    // picture lost without a word.
    if (buttons === 1 && y > CANVAS_TOP) unsaved = true;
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

  // The page's own controls keep their keys; anywhere else on the page the keys
  // are the editor's, and a click there gives the canvas the focus back, so
  // that its ring shows where the keys go.
  function control(element) {
    return element && element !== canvas && element.closest &&
           element.closest('button, input, select, textarea, a[href], [contenteditable], [tabindex]');
  }
  // After the click's own focus change, which would leave the focus on the page.
  document.addEventListener('click', function (e) {
    if (running && !control(e.target) && e.target !== canvas) canvas.focus({ preventScroll: true });
  });
  document.addEventListener('keydown', function (e) {
    if (!running || e.isComposing || control(document.activeElement)) return;
    stringToUTF8(e.key, _ulpa_web_key_text(), 64);
    var flags = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.metaKey ? 4 : 0) |
                (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0) |
                (e.location === 3 ? 16 : 0);
    if (_ulpa_web_key(flags)) {
      e.preventDefault();
      kick();
    }
  });

  window.addEventListener('beforeunload', function (e) {
    if (!unsaved) return;
    e.preventDefault();
    e.returnValue = true;  // what older browsers look for
  });

  // A saved picture from the user: read by the program's own reader, which
  // refuses it in the viewer's words under the picture and leaves the editor
  // as it was; an accepted one starts the editor again with it, after asking
  // when the picture on the screen has changes that were not downloaded.
  function openPicture(file) {
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer, 0, Math.min(buffer.byteLength, _ulpa_web_file_capacity()));
      HEAPU8.set(bytes, _ulpa_web_file_bytes());
      stringToUTF8(file.name, _ulpa_web_file_name(), _ulpa_web_file_name_size());
      var why = UTF8ToString(_ulpa_web_check_file(bytes.length));
      refusal.textContent = why;
      refusal.hidden = !why;
      if (why) return;
      if (running && unsaved &&
          !window.confirm('The picture has changes that were not downloaded. Open ' + file.name +
                          ' instead, and lose them?')) return;
      unsaved = false;
      _ulpa_web_open_file();
      kick();
    }, function (e) {
      refusal.textContent = file.name + ': the file could not be read (' + (e && e.message || e) + ')';
      refusal.hidden = false;
    });
  }

  openButton.addEventListener('click', function () { picker.click(); });
  picker.addEventListener('change', function () {
    if (picker.files.length) openPicture(picker.files[0]);
    picker.value = '';  // the same file again is a new choice
  });
  // A file dropped anywhere on the page is a picture to open, never a page for
  // the browser to go to instead of the editor.
  function carriesFiles(e) {
    return e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types, 'Files') >= 0;
  }
  document.addEventListener('dragover', function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer.files.length) openPicture(e.dataTransfer.files[0]);
  });

  function tell(text, reportText, button, onclick) {
    message.textContent = text;
    report.textContent = reportText || '';
    report.hidden = !reportText;
    again.hidden = !button;
    again.textContent = button || '';
    again.onclick = onclick;
    notice.hidden = false;
    if (button) again.focus({ preventScroll: true });
  }

  window.addEventListener('resize', fit);
  fit();
  canvas.focus();

  // The program comes from the compilation that the page started; its
  // failures are told by the page.
  Module.instantiateWasm = function (imports, receive) {
    ulpaLoad.program.then(function (loaded) {
      if (!loaded.module) {
        ulpaLoad.failed(loaded);
        return;
      }
      stats.compiledAt = performance.now();
      WebAssembly.instantiate(loaded.module, imports).then(function (instance) {
        stats.instantiatedAt = performance.now();
        receive(instance, loaded.module);
      }, function (e) {
        ulpaLoad.failed({ why: 'compile', error: e });
      });
    });
    return {};
  };

  // The program's main returns to the browser each time it waits (the
  // suspension unwinds it), which the run-time would take for an exit and
  // answer with a thrown exception: there is nothing to quit.
  Module.quit = function () {};

  Module.onAbort = function (what) {
    if (!running && ulpaLoad.hasFailed()) return;  // the cause is told already
    running = false;
    unsaved = false;  // nothing is left to download
    tell('The editor stopped unexpectedly (' + what + '). Reload the page to start it again.', '', 'Reload',
         function () { location.reload(); });
  };

  return {
    started: function () {
      if (!stats.startedAt) stats.startedAt = performance.now();
      running = true;
      last = { x: -1, y: -1, buttons: -1 };
      notice.hidden = true;
      canvas.focus({ preventScroll: true });
    },
    present: function (rgba, x, y, width, height) {
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, WIDTH * HEIGHT * 4);
      screenContext().putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, width, height);
      if (!direct) show(x, y, width, height);
      stats.presents++;
      stats.lastPresentAt = performance.now();
      if (!stats.firstPresentAt) stats.firstPresentAt = stats.lastPresentAt;
    },
    // The program waits until the next event reaches it; after its end, until
    // the user starts it again.
    wait: function (wakeUp) {
      wake = wakeUp;
    },
    blank: function () {
      var screen = screenContext();
      screen.fillStyle = '#000';
      screen.fillRect(0, 0, WIDTH, HEIGHT);
      if (!direct) show(0, 0, WIDTH, HEIGHT);
    },
    // The screen as the program last showed it, 640 x 480.
    screen: screenCanvas,
    pictureBox: pictureBox,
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
      unsaved = false;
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
      unsaved = false;  // the picture has gone with the editor
      tell('The editor has ended (exit code ' + code + ').', text, 'Start again', function () {
        notice.hidden = true;
        kick();
      });
    },
  };
})();
