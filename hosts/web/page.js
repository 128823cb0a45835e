// The page around the program: the canvas and the grid over it, the mouse
// and the keyboard, the touch controls, the downloads, the notice over the
// canvas, and the question, the controls and the help under or beside it. Linked into the module (--pre-js), so it reaches the wasm exports
// directly.
var ulpaPage = (function () {
  'use strict';
  var WIDTH = 640, HEIGHT = 480;
  var MARGIN = 8;         // CSS pixels around the picture and between it and the help
  var SIDE = 176;         // CSS pixels: the narrowest column of touch controls beside a picture
  var DESK_SIDE = 260;    // CSS pixels: the narrowest column of help and controls beside it on a desktop
  var LEAST_CHROME = 64;  // CSS pixels: a line of heading and a row of controls, the least there is under it
  var WHOLE_SHARE = 0.75; // a whole scale is taken when it gives this much of the size that fits
  var CANVAS_TOP = 40, CELL = 10;
  var BACKGROUND = '#2a2a2a';  // the page's, around the picture on the canvas  // the screen's rows above the cells, and a cell's side
  var TAP_TRAVEL = 6;     // CSS pixels a finger may wander in a tap
  var TAP_TIME = 300;     // milliseconds a tap may last
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var stage = document.getElementById('stage');
  var main = document.querySelector('main');
  var head = document.getElementById('head');
  var gridCanvas = document.getElementById('grid');
  var gridSwitch = document.getElementById('grid-switch');
  var question = document.getElementById('question');
  var questionText = document.getElementById('question-text');
  var questionHow = document.getElementById('question-how');
  var helpText = document.getElementById('help-text');
  var helpSwitch = document.getElementById('help-switch');
  var fresh = document.getElementById('fresh');
  var notice = document.getElementById('notice');
  var message = document.getElementById('message');
  var report = document.getElementById('report');
  var again = document.getElementById('again');
  var bar = document.getElementById('bar');
  var size = document.getElementById('size');
  var openButton = document.getElementById('open');
  var picker = document.getElementById('picker');
  var refusal = document.getElementById('refusal');
  var controls = document.getElementById('controls');
  var buttonsRow = document.getElementById('buttons');
  var pad = document.getElementById('pad');
  var historyRow = document.getElementById('history');
  var undoSwitch = document.getElementById('undo');
  var undoSaid = document.getElementById('undo-said');
  var help = document.getElementById('help');
  var touchHelp = document.getElementById('touch-help');
  var modeSaid = document.getElementById('mode-said');
  var modeButton = document.getElementById('mode');
  var touchButton = document.getElementById('touch');
  var saved = document.getElementById('saved');
  var recovered = document.getElementById('recovered');
  var running = false;    // the program takes events
  var wake = null;        // resumes the waiting program
  var last = { x: -1, y: -1, buttons: -1 };
  // The touch controls: shown on a device whose main pointer is a finger (a
  // page cannot see whether a keyboard is attached; a touch screen as the
  // main pointer is taken for none), or when the user asks for them.
  var coarse = window.matchMedia('(pointer: coarse), (hover: none)');
  var forced = null;      // the user's choice with the Touch controls button, over the device's
  var relative = true;    // a finger moves the arrow by its motion, as on a touchpad, not to its place
  var steered = false;    // a finger has moved the arrow since the editor started
  var undoOn = false;     // the editor runs (or will start) with --undo
  var gridOn = false;     // lines between the cells over the picture
  var helpOpen = null;    // the help shown or folded by the user; until then as the layout has it
  var openedName = null;  // the picture that Start again opens, if one was opened
  var arrow = { x: 0, y: 0 };  // where the mouse is, in screen pixels with their fractions
  var finger = null;      // the touch that steers the arrow
  var pressed = 0;        // the buttons of the mouse (or of a finger in the direct way)
  var held = 0;           // the buttons that the Paint and Pick controls hold
  var asking = false;     // the program asks for the point size: the pad shows
  var audio = null;
  // For the measurement and test scripts; the times say where the load's time goes.
  // The picture differs from what was last downloaded (or from the picture it
  // started with), as the program's session says.
  function unsaved() { return running && _ulpa_web_differs() !== 0; }
  var stats = { presents: 0, starts: 0, lastPresentAt: 0, firstPresentAt: 0,
                scriptAt: performance.now(), compiledAt: 0, instantiatedAt: 0, startedAt: 0 };
  window.ulpaStats = stats;

  // The picture's size in device pixels in a room of `roomWidth` x
  // `roomHeight` device pixels: the largest whole number of device pixels a
  // screen pixel when that gives at least three quarters of the size that
  // fits; otherwise the size that fits, each device pixel taken from the
  // screen pixel nearest to it, so that no screen pixel is more than one
  // device pixel larger than another and nothing is blurred. Where not even
  // one device pixel a screen pixel fits, the largest whole fraction 1/n that
  // keeps the screen a whole number of device pixels wide and high (n divides
  // 160, the largest common divisor of 640 and 480), which drops whole rows
  // and columns evenly instead of some here and there.
  function pictureSize(roomWidth, roomHeight) {
    var fitting = Math.min(roomWidth / WIDTH, roomHeight / HEIGHT);
    var whole = Math.floor(fitting);
    if (whole >= 1 && whole >= WHOLE_SHARE * fitting) return { width: WIDTH * whole, height: HEIGHT * whole, over: 1 };
    if (whole >= 1) return { width: Math.floor(WIDTH * fitting), height: Math.floor(HEIGHT * fitting), over: 1 };
    for (var n = 2; n < 160; n++)
      if (160 % n === 0 && WIDTH / n <= roomWidth && HEIGHT / n <= roomHeight) return { width: WIDTH / n, height: HEIGHT / n, over: n };
    return { width: WIDTH / 160, height: HEIGHT / 160, over: 160 };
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
  // device pixels. Where the scale is not whole the part grows to whole device
  // pixels on the canvas, so that each device pixel is drawn from the screen
  // pixel nearest to it, the same one whether a part or the whole frame is
  // drawn: a cell keeps its size wherever the program redraws it.
  function show(x, y, width, height) {
    var sx = picture.width / WIDTH, sy = picture.height / HEIGHT;
    var left = Math.floor(x * sx + 1e-9), right = Math.min(picture.width, Math.ceil((x + width) * sx - 1e-9));
    var top = Math.floor(y * sy + 1e-9), bottom = Math.min(picture.height, Math.ceil((y + height) * sy - 1e-9));
    context.drawImage(frame, left / sx, top / sy, (right - left) / sx, (bottom - top) / sy,
                      picture.x + left, picture.y + top, right - left, bottom - top);
  }

  function touchLayout() { return forced !== null ? forced : coarse.matches; }

  // The heading goes above the picture, or into the column beside it.
  function layOut(beside) {
    document.body.classList.toggle('beside', beside);
    if (beside && head.parentNode !== bar) bar.insertBefore(head, bar.firstChild);
    if (!beside && head.parentNode !== main) main.insertBefore(head, stage);
    head.style.height = '';
  }

  // Where the picture and its device pixels lie: the canvas's size in CSS
  // pixels and in device pixels, and the picture on it in device pixels.
  var shownAt = { cssWidth: WIDTH, cssHeight: HEIGHT, deviceWidth: WIDTH, deviceHeight: HEIGHT,
                  picture: { x: 0, y: 0, width: WIDTH, height: HEIGHT } };

  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var step = cssStep(ratio);
    var pageWidth = document.documentElement.clientWidth, pageHeight = window.innerHeight;
    var touch = touchLayout();
    document.body.classList.toggle('touch', touch);
    controls.hidden = !touch;
    touchHelp.hidden = !touch;
    help.hidden = touch && coarse.matches;
    touchButton.setAttribute('aria-pressed', String(touch));
    showHelp();
    // Beside the picture or under it, whichever leaves the picture larger;
    // with the touch controls, beside on a screen on its side. Either way the
    // controls never take the picture's room; under it, the help may go on
    // below the window's edge. The note on a fraction can change the help's
    // height: measured again once. Each layout measured costs milliseconds
    // of the page's start: where the column beside gives at least what the
    // room under could give with the least heading and controls there can
    // be, nothing is measured.
    var side = pictureSize((pageWidth - (touch ? SIDE : DESK_SIDE) - 3 * MARGIN) * ratio, (pageHeight - 2 * MARGIN) * ratio);
    var widest = pictureSize((pageWidth - 2 * MARGIN) * ratio, (pageHeight - LEAST_CHROME - 3 * MARGIN) * ratio);
    var beside = touch ? pageWidth > pageHeight : side.width >= widest.width, shown = side;
    for (var pass = 0; pass < 2; pass++) {
      if (!beside) {
        layOut(false);
        var above = head.getBoundingClientRect().height;
        var under = pictureSize((pageWidth - 2 * MARGIN) * ratio,
                                (pageHeight - above - (touch ? 0 : bar.offsetHeight - helpText.offsetHeight) - 3 * MARGIN) * ratio);
        if (!touch && side.width > under.width) beside = true;
        else shown = under;
      }
      var note = shown.over > 1 ? ' The picture is shown at 1/' + shown.over + ' of its size to fit the window.' : '';
      if (size.textContent === note) break;
      size.textContent = note;
    }
    layOut(beside);
    var pictureWidth = shown.width, pictureHeight = shown.height;
    // The canvas on the grid, as much larger than the picture as that takes;
    // the picture in its middle on whole device pixels. Above it the heading
    // is made a whole number of steps high.
    var cssWidth = Math.ceil(pictureWidth / ratio / step - 1e-9) * step;
    var cssHeight = Math.ceil(pictureHeight / ratio / step - 1e-9) * step;
    var left = beside ? Math.ceil(MARGIN / step) * step
                      : Math.max(0, Math.floor((pageWidth - cssWidth) / 2 / step) * step);
    if (!beside) head.style.height = Math.ceil(head.getBoundingClientRect().height / step - 1e-9) * step + 'px';
    var top = Math.ceil(MARGIN / step) * step;
    canvas.style.width = gridCanvas.style.width = cssWidth + 'px';
    canvas.style.height = gridCanvas.style.height = cssHeight + 'px';
    stage.style.width = cssWidth + 'px';
    stage.style.marginLeft = left + 'px';
    stage.style.marginTop = top + 'px';
    bar.style.maxWidth = beside || touch ? '' : Math.max(WIDTH, cssWidth) + 'px';

    var deviceWidth = Math.round(cssWidth * ratio), deviceHeight = Math.round(cssHeight * ratio);
    var fits = pictureWidth % WIDTH === 0 && pictureHeight % HEIGHT === 0 &&
               deviceWidth === pictureWidth && deviceHeight === pictureHeight;
    shownAt = { cssWidth: cssWidth, cssHeight: cssHeight, deviceWidth: deviceWidth, deviceHeight: deviceHeight,
                picture: { x: Math.floor((deviceWidth - pictureWidth) / 2), y: Math.floor((deviceHeight - pictureHeight) / 2),
                           width: pictureWidth, height: pictureHeight } };
    drawGrid();
    if (fits && direct) return;
    if (!frame) {
      frame = document.createElement('canvas');
      frame.width = WIDTH;
      frame.height = HEIGHT;
      frameContext = frame.getContext('2d', { alpha: false });
    }
    // The screen so far, before the canvas is resized; before the program's
    // first frame there is none to keep (a canvas starts black, as a blank
    // screen is).
    if (direct && stats.presents) frameContext.drawImage(canvas, 0, 0);
    direct = fits;
    if (!direct && canvas.width === deviceWidth && canvas.height === deviceHeight &&
        picture.width === pictureWidth && picture.height === pictureHeight) return;
    canvas.width = direct ? WIDTH : deviceWidth;  // clears the canvas, and its settings
    canvas.height = direct ? HEIGHT : deviceHeight;
    if (direct) {
      picture = { x: 0, y: 0, width: WIDTH, height: HEIGHT };
      context.drawImage(frame, 0, 0);
      return;
    }
    picture = shownAt.picture;
    context.imageSmoothingEnabled = false;
    context.fillStyle = BACKGROUND;
    context.fillRect(0, 0, deviceWidth, deviceHeight);
    show(0, 0, WIDTH, HEIGHT);
  }

  // The grid: a line of one device pixel along the first device pixels of
  // each cell's row and column, on a canvas of its own over the picture, so
  // that the screen's pixels (and what is read from them) never change. Each
  // line lies where the picture's first device pixel of that cell does.
  function drawGrid() {
    gridCanvas.hidden = !gridOn;
    gridSwitch.setAttribute('aria-pressed', String(gridOn));
    if (!gridOn) return;
    var at = shownAt, p = at.picture;
    gridCanvas.width = at.deviceWidth;  // clears it
    gridCanvas.height = at.deviceHeight;
    var g = gridCanvas.getContext('2d');
    g.fillStyle = 'rgba(128, 128, 128, 0.6)';
    var sx = p.width / WIDTH, sy = p.height / HEIGHT;
    var first = function (v, scale, extent) { return Math.min(extent - 1, Math.max(0, Math.ceil(v * scale - 0.5))); };
    var top = p.y + first(CANVAS_TOP, sy, p.height);
    for (var x = 0; x <= WIDTH; x += CELL) g.fillRect(p.x + first(x, sx, p.width), top, 1, p.y + p.height - top);
    for (var y = CANVAS_TOP; y <= HEIGHT; y += CELL) g.fillRect(p.x, p.y + first(y, sy, p.height), p.width, 1);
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

  // A mouse state for the program, as the mouse driver would report it.
  function send(x, y, buttons) {
    if (!running) return;
    if (x === last.x && y === last.y && buttons === last.buttons) return;
    last = { x: x, y: y, buttons: buttons };
    _ulpa_web_mouse(x, y, buttons);
    kick();
  }

  function sendArrow() { send(Math.floor(arrow.x), Math.floor(arrow.y), pressed | held); }

  // The mouse, a pen, or a finger in the direct way: the arrow goes where it points.
  function mouse(e) {
    if (!running) return;
    var r = pictureBox();
    var x = clamp(Math.floor((e.clientX - r.x) * WIDTH / r.width), 0, WIDTH - 1);
    var y = clamp(Math.floor((e.clientY - r.y) * HEIGHT / r.height), 0, HEIGHT - 1);
    arrow = { x: x + 0.5, y: y + 0.5 };
    pressed = e.buttons & 7;  // bit 0 left, bit 1 right, bit 2 middle, as the mouse driver's
    sendArrow();
  }

  // A finger in the touchpad way: the arrow moves as far as the finger does
  // on the picture, from wherever it is, so that the finger never hides the
  // tip; held at the screen's edges as a mouse is.
  function steer(e) {
    var r = pictureBox();
    arrow.x = clamp(arrow.x + (e.clientX - finger.x) * WIDTH / r.width, 0, WIDTH - 1e-6);
    arrow.y = clamp(arrow.y + (e.clientY - finger.y) * HEIGHT / r.height, 0, HEIGHT - 1e-6);
    finger.travel += Math.abs(e.clientX - finger.x) + Math.abs(e.clientY - finger.y);
    finger.x = e.clientX;
    finger.y = e.clientY;
    sendArrow();
  }

  // A finger that touched and let go without going anywhere is a click of the
  // left button where the arrow stood when it touched. The first, before any
  // stroke has moved the arrow from its corner, puts the arrow where the
  // finger tapped and clicks there: a newcomer's first tap paints (or picks)
  // what it touched, and shows where the arrow is.
  function tapped(e) {
    if (finger.travel > TAP_TRAVEL || e.timeStamp - finger.at > TAP_TIME || held & 1) {
      steered = true;
      return;
    }
    if (steered) {
      arrow = finger.from;
    } else {
      var r = pictureBox();
      arrow = { x: clamp((finger.startX - r.x) * WIDTH / r.width, 0, WIDTH - 1e-6),
                y: clamp((finger.startY - r.y) * HEIGHT / r.height, 0, HEIGHT - 1e-6) };
      steered = true;
    }
    var x = Math.floor(arrow.x), y = Math.floor(arrow.y);
    send(x, y, pressed | held | 1);
    send(x, y, pressed | held);
  }

  function steers(e) { return relative && e.pointerType === 'touch'; }

  canvas.addEventListener('pointerdown', function (e) {
    if (document.activeElement !== canvas) canvas.focus();
    // A drag that leaves the canvas goes on, held at its edge.
    canvas.setPointerCapture(e.pointerId);
    e.preventDefault();
    if (!steers(e)) {
      mouse(e);
    } else if (!finger) {  // a second finger on the picture does nothing
      finger = { id: e.pointerId, x: e.clientX, y: e.clientY, startX: e.clientX, startY: e.clientY, travel: 0,
                 at: e.timeStamp, from: { x: arrow.x, y: arrow.y } };
    }
  });
  canvas.addEventListener('pointermove', function (e) {
    if (steers(e) && (!finger || e.pointerId !== finger.id)) return;
    // The browser hands over one move a frame; the moves in between come with
    // it, and each is a state the program must see (a fast drag paints every
    // cell it crosses).
    var moves = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    if (moves.length === 0) moves = [e];
    for (var i = 0; i < moves.length; i++) {
      if (steers(e)) steer(moves[i]);
      else mouse(moves[i]);
    }
  });
  canvas.addEventListener('pointerup', function (e) {
    if (!steers(e)) {
      mouse(e);
    } else if (finger && e.pointerId === finger.id) {
      if (running) tapped(e);
      finger = null;
    }
  });
  canvas.addEventListener('pointercancel', function (e) {
    if (finger && e.pointerId === finger.id) finger = null;
  });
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
  // A key for the program, named as the browser names it (KeyboardEvent.key);
  // false when the program takes no such key.
  function key(name, flags) {
    if (!running) return false;
    stringToUTF8(name, _ulpa_web_key_text(), 64);
    if (!_ulpa_web_key(flags)) return false;
    // T or S, when the program is not already reading the point size, starts
    // the save: the program asks for the size until it writes the file.
    if (!asking && /^[sStT]$/.test(name) && !(flags & 1)) {
      asking = true;
      showControls();
    }
    kick();
    return true;
  }

  document.addEventListener('keydown', function (e) {
    if (!running || e.isComposing || control(document.activeElement)) return;
    var flags = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.metaKey ? 4 : 0) |
                (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0) |
                (e.location === 3 ? 16 : 0);
    if (key(e.key, flags)) e.preventDefault();
  });

  // The touch controls give the program nothing but what a mouse and a
  // keyboard give it: Paint and Pick hold the left and the right button where
  // the arrow is, Save types S, the pad types its keys one by one, End types
  // Esc, Undo and Redo type Ctrl+Z and Ctrl+Y. Each leaves the keys with the
  // canvas.
  function hold(element, bit) {
    element.addEventListener('pointerdown', function (e) {
      e.preventDefault();  // no focus, no text selection, no long-press menu
      if (!running) return;
      element.setPointerCapture(e.pointerId);
      element.classList.add('held');
      held |= bit;
      sendArrow();
    });
    function release() {
      if (!(held & bit)) return;
      element.classList.remove('held');
      held &= ~bit;
      sendArrow();
    }
    element.addEventListener('pointerup', release);
    element.addEventListener('pointercancel', release);
    element.addEventListener('lostpointercapture', release);
    // From the keyboard (Enter or Space on the focused control): one click.
    element.addEventListener('click', function (e) {
      if (e.detail !== 0 || !running) return;
      held |= bit;
      sendArrow();
      release();
    });
  }
  hold(document.getElementById('paint'), 1);
  hold(document.getElementById('pick'), 2);

  function typed(name, flags) {
    var taken = key(name, flags || 0);
    canvas.focus({ preventScroll: true });
    return taken;
  }
  document.getElementById('save').addEventListener('click', function () { typed('s'); });
  pad.addEventListener('click', function (e) {
    var k = e.target.closest('button');
    if (k) typed(k.getAttribute('data-key'));
  });
  document.getElementById('end').addEventListener('click', function () {
    if (!running) return;
    if (unsaved() && !window.confirm('The picture has changes that were not downloaded. End the editor, and lose them?'))
      return;
    typed('Escape');
  });
  // Shown only while the editor runs with undo, which alone takes these keys.
  document.getElementById('undo-stroke').addEventListener('click', function () { typed('z', 1); });
  document.getElementById('redo-stroke').addEventListener('click', function () { typed('y', 1); });
  controls.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  modeButton.addEventListener('click', function () {
    relative = !relative;
    finger = null;
    showControls();
  });
  touchButton.addEventListener('click', function () {
    forced = !touchLayout();
    showControls();
    fit();
  });
  if (coarse.addEventListener) coarse.addEventListener('change', function () { showControls(); fit(); });

  // The help, shown or folded: as the user last had it, or else shown where
  // there is a keyboard and folded under the touch controls, which leave it
  // no room.
  function showHelp() {
    var open = helpOpen !== null ? helpOpen : !touchLayout();
    helpText.hidden = !open;
    helpSwitch.setAttribute('aria-expanded', String(open));
  }
  helpSwitch.addEventListener('click', function () {
    helpOpen = helpText.hidden;
    fit();
    if (running) canvas.focus({ preventScroll: true });  // the keys go on to the editor
  });

  // The grid over the cells: the page's own drawing, on or off at once.
  gridSwitch.addEventListener('click', function () {
    gridOn = !gridOn;
    drawGrid();
    if (running) canvas.focus({ preventScroll: true });  // the keys go on to the editor
  });

  // The controls and the help as the program's state and the chosen way have them.
  function showControls() {
    buttonsRow.hidden = asking;
    historyRow.hidden = !undoOn;
    undoSaid.hidden = !undoOn;
    undoSwitch.setAttribute('aria-pressed', String(undoOn));
    pad.hidden = !asking;
    // The question as the program asks it, where it can be read.
    question.hidden = !asking;
    document.body.classList.toggle('asking', asking);
    questionHow.textContent = touchLayout() ? 'on the pad and tap Enter' : 'and press Enter';
    var buttons = controls.querySelectorAll('button');
    for (var i = 0; i < buttons.length; i++) buttons[i].disabled = !running;
    modeButton.hidden = !touchLayout();
    modeButton.setAttribute('aria-pressed', String(!relative));
    modeSaid.textContent = relative
      ? 'The touchpad way is on: a finger sliding anywhere on the picture moves the arrow as far as it ' +
        'slides, so that the tip, which paints and picks, stays in sight; a tap paints under the tip, and ' +
        'the first tap puts the arrow where it taps. Direct touch makes the arrow jump under the finger instead.'
      : 'Direct touch is on: the arrow jumps under the finger, and a touch paints the cell under it.';
  }

  window.addEventListener('beforeunload', function (e) {
    if (!unsaved()) return;
    e.preventDefault();
    e.returnValue = true;  // what older browsers look for
  });

  // A saved picture from the user: read by the program's own reader, which
  // refuses it in the viewer's words under the picture and leaves the editor
  // as it was; an accepted one starts the editor again with it, after asking
  // when the picture on the screen has changes that were not downloaded.
  function openPicture(file) {
    if (isPng(file)) {
      pngPicture(file).then(function (why) { openChecked(file.name, why); }, function (e) {
        openChecked(file.name, file.name + ': not an image the browser can read' + (e && e.message ? ' (' + e.message + ')' : ''));
      });
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer, 0, Math.min(buffer.byteLength, _ulpa_web_file_capacity()));
      HEAPU8.set(bytes, _ulpa_web_file_bytes());
      stringToUTF8(file.name, _ulpa_web_file_name(), _ulpa_web_file_name_size());
      openChecked(file.name, UTF8ToString(_ulpa_web_check_file(bytes.length)));
    }, function (e) {
      refusal.textContent = file.name + ': the file could not be read (' + (e && e.message || e) + ')';
      refusal.hidden = false;
    });
  }

  // The picture the program has just checked, refused in `why` or opened.
  function openChecked(name, why) {
    refusal.textContent = why;
    refusal.hidden = !why;
    if (why) return;
    if (unsaved() &&
        !window.confirm('The picture has changes that were not downloaded. Open ' + name +
                        ' instead, and lose them?')) return;
    openedName = name;
    _ulpa_web_open_file();
    kick();
  }

  // --- PNG in and out -------------------------------------------------------
  // The browser decodes a PNG (the program has no PNG decoder here) and hands
  // its pixels to the program in slices of rows, which make the cells as
  // ulpa-convert makes them. The stored values are taken, not the display's
  // colour management: the sixteen colours must come through exactly.
  var PNG_SCALE = 8;  // 512 x 352: every cell plain to see, and the PNG fits any screen
  var pngButton = document.getElementById('png');

  function isPng(file) { return /\.png$/i.test(file.name) || file.type === 'image/png'; }

  // The refusal for the PNG `file`, or '' once its cells are the picture to open.
  function pngPicture(file) {
    return createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' }).then(function (bitmap) {
      stringToUTF8(file.name, _ulpa_web_file_name(), _ulpa_web_file_name_size());
      if (_ulpa_web_image_begin(bitmap.width, bitmap.height)) {
        var scratch = document.createElement('canvas');
        scratch.width = bitmap.width;
        scratch.height = bitmap.height;
        var drawing = scratch.getContext('2d', { willReadFrequently: true });
        drawing.drawImage(bitmap, 0, 0);
        var pixels = drawing.getImageData(0, 0, bitmap.width, bitmap.height).data;
        var row = bitmap.width * 4;
        var rows = Math.max(1, Math.floor(_ulpa_web_image_capacity() / row));
        for (var y = 0; y < bitmap.height; y += rows) {
          var n = Math.min(rows, bitmap.height - y);
          HEAPU8.set(pixels.subarray(y * row, (y + n) * row), _ulpa_web_image_rows());
          _ulpa_web_image_add(n);
        }
      }
      if (bitmap.close) bitmap.close();
      return UTF8ToString(_ulpa_web_image_end());
    });
  }

  // The picture on the screen as a PNG of its cells, named after the file
  // the editor saves.
  function downloadPng() {
    if (!running) return;
    var at = _ulpa_web_cells_png(PNG_SCALE);
    var size = _ulpa_web_cells_png_size();
    if (!size) return;
    var name = UTF8ToString(_ulpa_web_save_file()).replace(/\.bas$/i, '') + '.png';
    ulpaPage.download(name, HEAPU8.slice(at, at + size));
    canvas.focus({ preventScroll: true });  // the keys go on to the editor
  }
  pngButton.addEventListener('click', downloadPng);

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

  // The page's option switches are options of the command lines, each named
  // in its data-option as the table of options names it; the program takes a
  // switch through the option's row, and the switch is described by its help.
  function withOption(control, call, argument) {
    stringToUTF8(control.getAttribute('data-option'), _ulpa_web_option_name(), _ulpa_web_option_name_size());
    return call(argument);
  }
  function describeOption(control) {
    var help = UTF8ToString(withOption(control, _ulpa_web_option_help));
    control.setAttribute('aria-description', help);
    control.title = help + '. Switching it starts the editor again on the same picture.';
  }

  // Undo: the editor's --undo, off until asked for, as in the window. The
  // editor takes it as it starts, so a switch starts it again, on the picture
  // it shows, with the same changes not yet downloaded: nothing is lost, and
  // nothing is asked. Only the strokes to take back start afresh.
  undoSwitch.addEventListener('click', function () {
    undoOn = !undoOn;
    withOption(undoSwitch, _ulpa_web_set_option, undoOn ? 1 : 0);
    showControls();
    // After the end it waits for Start again, which then starts it so.
    if (!running) return;
    kick();
  });

  // New: a blank picture, saved as ulpa.bas, after asking when the picture
  // on the screen has changes not yet downloaded.
  function startNew() {
    if (unsaved() &&
        !window.confirm('The picture has changes that were not downloaded. Start a blank picture, and lose them?'))
      return;
    openedName = null;
    notice.hidden = true;
    _ulpa_web_new();
    kick();
  }
  document.getElementById('new').addEventListener('click', startNew);
  fresh.addEventListener('click', startNew);

  // The session as an ulpa-sim script: everything the editor was handed
  // since it started, at the pass it took it, which ulpa-sim replays to the
  // same pixels and files. For showing how a picture was made, or a fault
  // with the exact input that shows it. Offered like a saved picture, and
  // like one it changes nothing in the editor.
  function saveSession() {
    var text = _ulpa_web_recording();  // writes out the passes up to now first
    var size = _ulpa_web_recording_size();
    var url = URL.createObjectURL(new Blob([HEAPU8.slice(text, text + size)], { type: 'text/plain' }));
    var a = document.createElement('a');
    a.href = url;
    a.download = 'ulpa-session.txt';
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    if (running) canvas.focus({ preventScroll: true });  // the keys go on to the editor
  }
  document.getElementById('record').addEventListener('click', saveSession);

  // --- the recovery ---------------------------------------------------------
  // While the picture differs from its last download the program keeps it
  // here, in the browser's own storage, after each stroke (as the window
  // keeps a file): a reload, a closed tab, a crash or an end leaves it, and
  // the line under the heading, above the picture, offers it back until the
  // user restores it or starts afresh. The picture is the program's picture program, which the
  // program reads back as it reads an opened one. A download removes it.
  var RECOVERY = 'ulpa.recovery';
  var offered = null;  // { name, time, program }: what the line offers, kept here once the storage holds newer
  function kept() {
    try {
      var entry = JSON.parse(localStorage.getItem(RECOVERY));
      return entry && typeof entry.program === 'string' && typeof entry.name === 'string' ? entry : null;
    } catch (e) {
      return null;  // no storage here, or not ours
    }
  }
  function clock(ms) {
    var d = new Date(ms);
    return String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
  }
  function showOffer(entry) {
    offered = entry;
    document.getElementById('recovered-said').textContent = entry
      ? 'The picture ' + entry.name + ' from ' + clock(entry.time) + ' was not downloaded.' : '';
    recovered.hidden = !entry;
    if (placed) fit();  // before that, the picture's first placing takes the line in
  }
  document.getElementById('restore').addEventListener('click', function () {
    var entry = offered;
    if (!entry) return;
    if (unsaved() &&
        !window.confirm('The picture has changes that were not downloaded. Restore the picture from ' +
                        clock(entry.time) + ' instead, and lose them?')) return;
    var bytes = new TextEncoder().encode(entry.program).subarray(0, _ulpa_web_file_capacity());
    HEAPU8.set(bytes, _ulpa_web_file_bytes());
    stringToUTF8(entry.name, _ulpa_web_file_name(), _ulpa_web_file_name_size());
    var why = UTF8ToString(_ulpa_web_check_file(bytes.length));
    refusal.textContent = why ? 'The picture from ' + clock(entry.time) + ' cannot be restored: ' + why : '';
    refusal.hidden = !why;
    showOffer(null);
    if (why) return;
    // The storage holds it again, as the editor starting on it takes it to.
    try { localStorage.setItem(RECOVERY, JSON.stringify(entry)); } catch (e) {}
    openedName = entry.name;  // Start again starts on it again
    notice.hidden = true;
    _ulpa_web_recover_file();
    kick();
  });
  document.getElementById('afresh').addEventListener('click', function () {
    var now = kept();
    // Only what is offered goes; a newer picture of this page's stays kept.
    if (offered && now && now.time === offered.time) {
      try { localStorage.removeItem(RECOVERY); } catch (e) {}
    }
    showOffer(null);
    if (running) canvas.focus({ preventScroll: true });
  });

  function tell(text, reportText, button, onclick) {
    fresh.hidden = true;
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
  showOffer(kept());  // left by the last visit, if it was not downloaded
  showControls();
  // The picture is placed (which lays the page out, milliseconds) before
  // the browser first draws the page, or else right after the program's
  // first frame: not while the program is still to be compiled and started.
  var placed = false;
  function placeOnce() {
    if (placed) return;
    placed = true;
    fit();
  }
  requestAnimationFrame(placeOnce);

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
    ulpaLoad.words();  // ended before its first frame: the help is not held back for it
    if (!running && ulpaLoad.hasFailed()) return;  // the cause is told already
    running = false;  // nothing is left to download
    showControls();
    tell('The editor stopped unexpectedly (' + what + '). Reload the page to start it again.', '', 'Reload',
         function () { location.reload(); });
  };

  return {
    started: function () {
      stats.starts++;
      if (!stats.startedAt) {
        stats.startedAt = performance.now();
        var options = document.querySelectorAll('[data-option]');
        for (var i = 0; i < options.length; i++) describeOption(options[i]);
        questionText.textContent = UTF8ToString(_ulpa_web_save_question()).trim();
      }
      running = true;
      // A fresh machine: its mouse at the corner, no button down, no question.
      last = { x: -1, y: -1, buttons: -1 };
      arrow = { x: 0, y: 0 };
      finger = null;
      steered = false;
      pressed = held = 0;
      asking = false;
      var down = controls.querySelectorAll('.held');
      for (var i = 0; i < down.length; i++) down[i].classList.remove('held');
      showControls();
      notice.hidden = true;
      saved.hidden = true;  // told of a picture that is no longer on the screen
      canvas.focus({ preventScroll: true });
    },
    present: function (rgba, x, y, width, height) {
      placeOnce();  // the first frame put where it is shown, if no frame of the browser's has placed the picture
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, WIDTH * HEIGHT * 4);
      screenContext().putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, width, height);
      if (!direct) show(x, y, width, height);
      stats.presents++;
      stats.lastPresentAt = performance.now();
      if (!stats.firstPresentAt) {
        stats.firstPresentAt = performance.now();
        // The help in the frame after this one, which its layout would delay.
        requestAnimationFrame(function () { setTimeout(ulpaLoad.words); });
      }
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
    },
    // The session's title: the file's name, and its mark while the picture
    // differs from what was last downloaded.
    title: function (text) { document.title = text; },
    // The program has saved the picture, as `notice` says: the question is
    // over, and since the browser may save the file without a word, the page
    // says what it handed over.
    saved: function (notice) {
      asking = false;
      showControls();
      saved.textContent = notice;
      saved.hidden = false;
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
    // The program keeps the picture, or drops it once it is downloaded: true
    // when the storage took it.
    keepRecovery: function (name, program) {
      try {
        localStorage.setItem(RECOVERY, JSON.stringify({ name: name, time: Date.now(), program: program }));
        return true;
      } catch (e) {
        return false;
      }
    },
    dropRecovery: function () {
      try { localStorage.removeItem(RECOVERY); } catch (e) {}
    },
    ended: function (code, text) {
      running = false;  // the picture has gone with the editor
      asking = false;
      showControls();
      // An end with unsaved changes has kept them: offered back at once.
      showOffer(kept() || offered);
      var said = code === 255 ? 'The editor stopped on a failure and wrote this report.'
                              : 'The editor has ended.';
      said += openedName ? ' Start again opens ' + openedName + ' as it was opened; New starts a blank picture.'
                         : ' Start again starts it on a blank picture.';
      tell(said, text, 'Start again', function () {
        notice.hidden = true;
        kick();
      });
      fresh.hidden = !openedName;
    },
  };
})();
