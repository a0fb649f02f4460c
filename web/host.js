// The page's host: what a phone's activity does for the game, done by the browser. It starts the
// game's module (game.js) with the asset package in /assets and the data folder /data kept in
// the browser's storage (IndexedDB, emscripten's IDBFS), and drives it through the frame table
// of engine/host/HostFrame.h: each animation frame steps the game, and the stage's frame sink
// writes the boxes that changed into the canvas's pixels, which go onto the canvas. Mouse and touch reach the game as touches (pointer events),
// Escape and Backspace as the back key; sound is Web Audio from the game's own files, from the
// first touch or key on (browsers let a page sound only after one); the game's fetch reaches the
// page's own origin only; the host's banner, videos, store page, save and share are the page's
// stand-ins, as the desktop window has them (apps/DesktopHostView).
//
// Page parameters: ?size=WxH (the game's frame, default 768x1024), seed=N (the game's random
// numbers, default from the clock), offline (the host reports no connection), feed=PATH (the
// banner feed on this origin, default demo-feed/feed.json), manual (a test steps the game itself
// through window.makeover.advance instead of the animation frames).
'use strict';

// Numbers of HostFrame.h.
const MAKEOVER_OK = 0;
const MAKEOVER_ENDED = 3;
const TOUCH = {began: 0, moved: 1, ended: 2, cancelled: 3};
const STEP = 1 / 60;
const MAX_SIDE = 8192;

function parseSize(text) {
  const m = /^([0-9]{1,4})x([0-9]{1,4})$/.exec(text || '');
  if (!m) return null;
  const w = Number(m[1]);
  const h = Number(m[2]);
  return w > 0 && h > 0 && w <= MAX_SIDE && h <= MAX_SIDE ? {w, h} : null;
}

function pageSettings(search) {
  const params = new URLSearchParams(search);
  let size = {w: 768, h: 1024};
  if (params.has('size')) {
    const asked = parseSize(params.get('size'));
    if (asked) {
      size = asked;
    } else {
      console.log(`page: size "${params.get('size')}" is not WxH (1 to ${MAX_SIDE}): 768x1024`);
    }
  }
  let seed = 0;
  if (params.has('seed')) {
    const n = Number(params.get('seed'));
    if (Number.isInteger(n) && n >= 0 && n <= 0xffffffff) {
      seed = n;
    } else {
      console.log(`page: seed "${params.get('seed')}" is not a number from 0 to 4294967295`);
    }
  }
  // The feed is looked for on this page's origin only.
  // feed= with nothing: no feed at all.
  let feed = '';
  const rest = {offline: params.has('offline'), manual: params.has('manual')};
  if (params.has('feed') && !params.get('feed')) return {size, seed, feed, ...rest};
  try {
    const url = new URL(params.get('feed') || 'demo-feed/feed.json', location.href);
    if (url.origin === location.origin) {
      feed = url.href;
    } else {
      console.log(`page: feed ${url.href} is not on this page's origin: no feed`);
    }
  } catch (e) {
    console.log(`page: feed "${params.get('feed')}" is not an address: no feed`);
  }
  return {size, seed, feed, ...rest};
}

// --- sound ----------------------------------------------------------------------------------
// The host's sound methods (engine/host/HostAudio) on Web Audio, the files read from the asset
// package. Before the first touch there is no context: the music's state is kept and starts
// with it, effects are not heard.
class PageAudio {
  constructor(readFile) {
    this.readFile = readFile;
    this.ctx = null;
    this.buffers = new Map();  // path -> Promise of an AudioBuffer, or null when undecodable
    this.music = {path: '', loop: false, state: 'stopped', source: null, startedAt: 0, offset: 0};
    this.musicVolume = 1;
    this.effectsVolume = 1;
    this.effects = new Set();
    this.said = new Set();
    this.decoded = 0;  // sound files decoded so far
  }

  // The first touch or key: the browser lets the page make sound from now on.
  unlock() {
    if (this.ctx) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    this.ctx = new Context();
    this.musicGain = this.ctx.createGain();
    this.musicGain.gain.value = this.musicVolume;
    this.musicGain.connect(this.ctx.destination);
    this.effectsGain = this.ctx.createGain();
    this.effectsGain.gain.value = this.effectsVolume;
    this.effectsGain.connect(this.ctx.destination);
    this.ctx.resume();
    if (this.music.state === 'playing') this.startMusic();
  }

  once(text) {
    if (this.said.has(text)) return;
    this.said.add(text);
    console.log(text);
  }

  buffer(path) {
    if (!this.buffers.has(path)) {
      let bytes;
      try {
        bytes = this.readFile(path);
      } catch (e) {
        this.once(`sound: no file ${path}`);
        this.buffers.set(path, Promise.resolve(null));
        return this.buffers.get(path);
      }
      const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      this.buffers.set(path, this.ctx.decodeAudioData(copy).then((buf) => {
        ++this.decoded;
        return buf;
      }, () => {
        this.once(`sound: ${path} does not decode`);
        return null;
      }));
    }
    return this.buffers.get(path);
  }

  startMusic() {
    const m = this.music;
    const path = m.path;
    this.buffer(path).then((buf) => {
      if (!buf || m.path !== path || m.state !== 'playing' || m.source) return;
      const src = this.ctx.createBufferSource();
      src.buffer = buf;
      src.loop = m.loop;
      src.connect(this.musicGain);
      const offset = m.offset % buf.duration;
      src.start(0, offset);
      m.startedAt = this.ctx.currentTime - offset;
      m.source = src;
      src.onended = () => {
        if (m.source === src && !m.loop) {
          m.source = null;
          m.state = 'stopped';
        }
      };
    });
  }

  dropMusicSource() {
    const m = this.music;
    if (m.source) {
      m.source.onended = null;
      m.source.stop();
      m.source = null;
    }
  }

  playMusic(path, loop) {
    this.dropMusicSource();
    Object.assign(this.music, {path, loop, state: 'playing', offset: 0});
    if (this.ctx) this.startMusic();
  }
  stopMusic() {
    this.dropMusicSource();
    this.music.state = 'stopped';
  }
  pauseMusic() {
    const m = this.music;
    if (m.state !== 'playing') return;
    if (m.source && this.ctx) m.offset = this.ctx.currentTime - m.startedAt;
    this.dropMusicSource();
    m.state = 'paused';
  }
  resumeMusic() {
    if (this.music.state !== 'paused') return;
    this.music.state = 'playing';
    if (this.ctx) this.startMusic();
  }
  setMusicVolume(volume) {
    this.musicVolume = volume;
    if (this.musicGain) this.musicGain.gain.value = volume;
  }

  playEffect(a) {
    if (!this.ctx) return;
    this.buffer(a.path).then((buf) => {
      if (!buf) return;
      const src = this.ctx.createBufferSource();
      src.buffer = buf;
      src.loop = a.loop;
      src.playbackRate.value = a.pitch > 0 ? a.pitch : 1;
      const gain = this.ctx.createGain();
      gain.gain.value = Math.max(0, a.gain);
      let last = gain;
      if (this.ctx.createStereoPanner && a.pan) {
        const pan = this.ctx.createStereoPanner();
        pan.pan.value = Math.max(-1, Math.min(1, a.pan));
        gain.connect(pan);
        last = pan;
      }
      src.connect(gain);
      last.connect(this.effectsGain);
      this.effects.add(src);
      src.onended = () => this.effects.delete(src);
      src.start();
    });
  }
  stopEffects() {
    for (const src of this.effects) {
      src.onended = null;
      src.stop();
    }
    this.effects.clear();
  }
  pauseEffects() {
    this.stopEffects();
  }
  setEffectsVolume(volume) {
    this.effectsVolume = volume;
    if (this.effectsGain) this.effectsGain.gain.value = volume;
  }
  shutdown() {
    this.stopEffects();
    this.stopMusic();
  }
}

// --- the page -------------------------------------------------------------------------------
function makeoverHostStart(createModule) {
  const settings = pageSettings(location.search);
  const {w, h} = settings.size;
  const canvas = document.getElementById('game');
  const banner = document.getElementById('banner');
  const videoBox = document.getElementById('video');
  const messageBox = document.getElementById('message');
  const noticeBox = document.getElementById('notice');
  canvas.width = w;
  canvas.height = h;
  const bannerH = Math.round(w * 90 / 768);
  const ctx2d = canvas.getContext('2d');
  const image = ctx2d.createImageData(w, h);

  // The game's frame at its own size, scaled to fit the window with the banner strip below.
  function fit() {
    const scale = Math.min(window.innerWidth / w, window.innerHeight / (h + bannerH));
    canvas.style.width = `${Math.floor(w * scale)}px`;
    canvas.style.height = `${Math.floor(h * scale)}px`;
    banner.style.width = canvas.style.width;
    banner.style.height = `${Math.floor(bannerH * scale)}px`;
    banner.style.fontSize = `${Math.max(8, Math.floor(bannerH * scale * 0.3))}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  function showMessage(text) {
    messageBox.textContent = text;
    messageBox.classList.add('shown');
  }

  let noticeTimer = 0;
  function notice(text) {
    noticeBox.textContent = text;
    noticeBox.classList.add('shown');
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => noticeBox.classList.remove('shown'), 2500);
  }

  const stats = {
    started: performance.now(),
    firstFrameMs: null,  // from the navigation's start to the first frame on the canvas
    // Milliseconds of the last frames: in all, the step (with the host's stand-ins), and the
    // picture (composing, the copy onto the canvas).
    // The picture's two parts: composing, and the canvas.
    frames: [],
    steps: [],
    pictures: [],
    composes: [],
    canvas: [],
  };
  function record(samples, ms) {
    samples.push(ms);
    if (samples.length > 3600) samples.shift();
  }

  const Module = {
    print: (text) => console.log(text),
    // The game's log: information, not the page's errors.
    printErr: (text) => console.log(text),
    locateFile: (path) => path,
  };
  let game = null;  // the running game's functions, once started

  // HTTP: the game's requests (engine/services/WebHttpClient), same origin only.
  Module.makeoverFetch = (id, address, timeoutSeconds, maxBytes, redirects) => {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), Math.max(1, timeoutSeconds * 1000));
    const done = (status, body, error) => {
      clearTimeout(timer);
      const M = Module;
      let ptr = 0;
      if (body) {
        ptr = M._malloc(Math.max(1, body.length));
        M.HEAPU8.set(body, ptr);
      }
      let err = 0;
      if (error) {
        const n = M.lengthBytesUTF8(error) + 1;
        err = M._malloc(n);
        M.stringToUTF8(error, err, n);
      }
      M._makeover_web_http_done(id, status, body ? 1 : 0, ptr, body ? body.length : 0, err);
    };
    fetch(address, {mode: 'same-origin', credentials: 'same-origin', redirect: redirects > 0 ? 'follow' : 'error',
                    signal: abort.signal, cache: 'no-cache'})
        .then(async (response) => {
          if (!response.ok) {
            done(response.status, null, `HTTP status ${response.status}`);
            return;
          }
          const announced = Number(response.headers.get('Content-Length'));
          if (announced > maxBytes) {
            abort.abort();
            done(response.status, null, `a body over ${maxBytes} bytes`);
            return;
          }
          const body = new Uint8Array(await response.arrayBuffer());
          if (body.length > maxBytes) {
            done(response.status, null, `a body over ${maxBytes} bytes`);
          } else {
            done(response.status, body, null);
          }
        })
        .catch((e) => done(0, null, abort.signal.aborted ? 'timed out' : String(e.message || e)));
  };

  const audio = new PageAudio((path) => Module.FS.readFile(path));
  // The game names its sounds as asset files.
  const asset = (file) => (file.startsWith('/') ? file : `/assets/${file}`);
  let online = !settings.offline && navigator.onLine;

  // --- the host: the activity's and the connectivity class's static methods ----------------
  // The calls that show something are acted on after the step that made them, so that the game
  // never re-enters itself from its own call; the sound is played at once.
  const pendingCalls = [];
  const later = (method) => (args) => pendingCalls.push({method, args});
  const activityMethods = {
    'showAd()V': later('showAd'),
    'hideAd()V': later('hideAd'),
    'load_V_Interstital_Ad()V': later('load_V_Interstital_Ad'),
    'loadAdmob()V': later('loadAdmob'),
    'showMoreApps(Ljava/lang/String;)V': later('showMoreApps'),
    'SaveImageAndroidJNI()V': later('SaveImageAndroidJNI'),
    'ShareImageJNI()V': later('ShareImageJNI'),
    'playBackgroundMusic(Ljava/lang/String;Z)V': ([file, loop]) => audio.playMusic(asset(file), loop),
    'stopBackgroundMusic()V': () => audio.stopMusic(),
    'pauseBackgroundMusic()V': () => audio.pauseMusic(),
    'resumeBackgroundMusic()V': () => audio.resumeMusic(),
    'setBackgroundMusicVolume(F)V': ([volume]) => audio.setMusicVolume(volume),
    'playEffect(ILjava/lang/String;ZFFF)V': ([id, file, loop, pitch, pan, gain]) =>
      audio.playEffect({id, path: asset(file), loop, pitch, pan, gain}),
    'stopAllEffects()V': () => audio.stopEffects(),
    'pauseAllEffects()V': () => audio.pauseEffects(),
    'setEffectsVolume(F)V': ([volume]) => audio.setEffectsVolume(volume),
    'shutdownAudio()V': () => audio.shutdown(),
  };
  const connectivityMethods = {'isConnected()Z': () => online};
  const host = {
    classes: {activity: '', connectivity: ''},  // the build's, told by the game at its start
    table(cls) {
      if (cls === this.classes.activity) return activityMethods;
      if (cls === this.classes.connectivity) return connectivityMethods;
      return {};
    },
    has(cls, name, signature) {
      return Object.hasOwn(this.table(cls), name + signature);
    },
    callStatic(cls, name, signature, args) {
      return this.table(cls)[name + signature](args);
    },
  };
  Module.makeoverHost = host;
  const callback = (name) => {
    const s = cString(name);
    Module._makeover_web_callback(s);
    Module._free(s);
  };

  // Why the game is held: a video covers it, or the page is hidden.
  const held = new Set();
  function hold(reason, on) {
    const before = held.size;
    if (on) {
      held.add(reason);
    } else {
      held.delete(reason);
    }
    if (!game || (before === 0) === (held.size === 0)) return;
    if (held.size) {
      game.pause();
    } else {
      game.resume();
    }
  }

  const videos = [];
  function playVideo(title, seconds, done) {
    videos.push({title, left: seconds, done});
    hold('video', true);
    showVideo();
  }
  function showVideo() {
    if (!videos.length) {
      videoBox.classList.remove('shown');
      return;
    }
    document.getElementById('video-title').textContent = videos[0].title;
    document.getElementById('video-left').textContent = Math.ceil(videos[0].left).toString();
    videoBox.classList.add('shown');
  }
  // The video under way ends: watched to its end, or closed early (no reward).
  function endVideo(watched) {
    const v = videos.shift();
    // The game comes back before it hears of the reward, as on the device.
    if (!videos.length) hold('video', false);
    showVideo();
    if (v.done) v.done(watched);
  }
  function advanceVideo(seconds) {
    if (!videos.length) return;
    videos[0].left -= seconds;
    if (videos[0].left <= 0) {
      endVideo(true);
    } else {
      showVideo();
    }
  }
  document.getElementById('video-close').addEventListener('click', () => {
    if (videos.length) {
      endVideo(false);
      notice('Video closed early: no reward');
    }
  });

  function offerDownload(path, name, what) {
    let bytes;
    try {
      bytes = Module.FS.readFile(path);
    } catch (e) {
      console.log(`host: nothing to ${what}: ${path} is missing`);
      notice(`Nothing to ${what} yet`);
      return;
    }
    const url = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    notice(what === 'save' ? `Saved as ${name}` : `Shared as ${name}`);
  }

  function act(call) {
    const m = call.method;
    const arg = call.args[0];
    if (m === 'showAd' || m === 'hideAd') {
      const shown = m === 'showAd';
      banner.classList.toggle('shown', shown);
      banner.textContent = shown ? 'ADVERTISEMENT' : '';
    } else if (m === 'load_V_Interstital_Ad') {
      playVideo('REWARDED VIDEO', 4, (watched) => {
        if (watched) callback('myCppFunction');
      });
    } else if (m === 'loadAdmob') {
      playVideo('VIDEO AD', 2.5, null);
    } else if (m === 'showMoreApps') {
      const url = arg;
      if (/^market:\/\//i.test(url)) {
        notice(`Store link (opens on a phone): ${url}`);
      } else if (/^https?:\/\/[^\s]+$/i.test(url)) {
        // A new tab that cannot reach back into this page.
        window.open(url, '_blank', 'noopener,noreferrer');
        notice(`Opening ${url}`);
      } else {
        notice('Not a web address');
      }
    } else if (m === 'SaveImageAndroidJNI') {
      offerDownload('/data/files/RenderedImage.png', 'makeover-photo.png', 'save');
    } else if (m === 'ShareImageJNI') {
      offerDownload('/data/files/RenderedImage.png', 'makeover-photo-share.png', 'share');
    }
  }
  function pumpHost() {
    while (pendingCalls.length) act(pendingCalls.shift());
  }

  // --- storage: the data folder in IndexedDB ----------------------------------------------
  let syncing = null;
  let syncAgain = false;
  let lastSync = 0;
  const syncWaiters = [];
  function persist() {
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = null;
      lastSync = performance.now();
      if (err) console.log(`storage: cannot keep the data folder: ${err}`);
      if (syncAgain) {
        syncAgain = false;
        persist();
      } else {
        while (syncWaiters.length) syncWaiters.shift()();
      }
    });
  }

  // --- input --------------------------------------------------------------------------------
  let inputs = 0;  // touches and back keys handed to the game
  const touchIds = new Map();  // pointerId -> the game's touch id
  function touchId(pointerId) {
    if (!touchIds.has(pointerId)) {
      let id = 0;
      const used = new Set(touchIds.values());
      while (used.has(id)) ++id;
      touchIds.set(pointerId, id);
    }
    return touchIds.get(pointerId);
  }
  function framePoint(e) {
    const r = canvas.getBoundingClientRect();
    return {x: (e.clientX - r.left) * w / r.width, y: (e.clientY - r.top) * h / r.height};
  }
  function pointer(phase) {
    return (e) => {
      audio.unlock();
      if (!game || held.size) return;
      if (phase !== TOUCH.began && !touchIds.has(e.pointerId)) return;
      e.preventDefault();
      if (phase === TOUCH.began) canvas.setPointerCapture(e.pointerId);
      const p = framePoint(e);
      game.touch(phase, touchId(e.pointerId), p.x, p.y);
      ++inputs;
      if (phase === TOUCH.ended || phase === TOUCH.cancelled) touchIds.delete(e.pointerId);
    };
  }
  canvas.addEventListener('pointerdown', pointer(TOUCH.began));
  canvas.addEventListener('pointermove', pointer(TOUCH.moved));
  canvas.addEventListener('pointerup', pointer(TOUCH.ended));
  canvas.addEventListener('pointercancel', pointer(TOUCH.cancelled));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  window.addEventListener('keydown', () => audio.unlock());
  window.addEventListener('keyup', (e) => {
    if (e.key !== 'Escape' && e.key !== 'Backspace') return;
    e.preventDefault();
    if (videos.length) {
      endVideo(false);
      notice('Video closed early: no reward');
    } else if (game && !held.size) {
      game.back();
      ++inputs;
    }
  });
  document.addEventListener('visibilitychange', () => {
    hold('hidden', document.hidden);
    if (document.hidden && game) persist();
  });
  window.addEventListener('pagehide', () => {
    if (game) persist();
  });
  // ?offline is how the page starts; from then on the browser's connectivity changes count.
  window.addEventListener('online', () => { online = true; });
  window.addEventListener('offline', () => { online = false; });

  // --- the frame ----------------------------------------------------------------------------
  let ended = false;
  let boxesPtr = 0;  // the boxes the last draw changed, four ints each
  function frame(seconds) {
    const t0 = performance.now();
    if (held.size) {
      advanceVideo(seconds);
    } else if (!ended && game.step(seconds) === MAKEOVER_ENDED) {
      ended = true;
      pumpHost();
      showMessage('The game has ended.');
      persist();
      return;
    }
    pumpHost();
    const t1 = performance.now();
    show();
    const t2 = performance.now();
    record(stats.frames, t2 - t0);
    record(stats.steps, t1 - t0);
    record(stats.pictures, t2 - t1);
    if (performance.now() - lastSync > 1000) persist();
  }

  // The game as it is now onto the canvas: the stage's frame sink writes the boxes that changed
  // into the canvas's pixels in the module, and only those boxes are put on the canvas.
  function show() {
    const t0 = performance.now();
    const n = Module._makeover_web_draw(boxesPtr);
    const t1 = performance.now();
    const pixels = Module._makeover_web_canvas_pixels();
    for (let i = 0; i < n; ++i) {
      const [x0, y0, x1, y1] = Module.HEAP32.subarray((boxesPtr >> 2) + 4 * i, (boxesPtr >> 2) + 4 * i + 4);
      for (let y = y0; y < y1; ++y) {
        const row = (y * w + x0) * 4;
        image.data.set(Module.HEAPU8.subarray(pixels + row, pixels + row + (x1 - x0) * 4), row);
      }
      ctx2d.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    }
    record(stats.composes, t1 - t0);
    record(stats.canvas, performance.now() - t1);
    if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
  }

  let last = 0;
  function loop(now) {
    const seconds = last ? Math.min(0.25, Math.max(0, (now - last) / 1000)) : STEP;
    last = now;
    frame(seconds);
    if (!ended) requestAnimationFrame(loop);
  }

  function cString(text) {
    const n = Module.lengthBytesUTF8(text) + 1;
    const ptr = Module._malloc(n);
    Module.stringToUTF8(text, ptr, n);
    return ptr;
  }

  function startGame() {
    const M = Module;
    const api = M._makeover_web_frame_api();
    const word = (i) => M.HEAPU32[(api >> 2) + i];
    const fn = (i) => M.getWasmTableEntry(word(1 + i));
    const table = {start: fn(0), step: fn(1), compose: fn(2), touch: fn(3), back: fn(4),
                   pause: fn(5), resume: fn(6), stop: fn(7)};
    M._makeover_web_set_page(cString(location.origin), cString(settings.feed));
    const config = M._malloc(24);
    M.HEAPU32[config >> 2] = cString('/assets');
    M.HEAPU32[(config >> 2) + 1] = cString('/data');
    M.HEAP32[(config >> 2) + 2] = w;
    M.HEAP32[(config >> 2) + 3] = h;
    M.HEAPU32[(config >> 2) + 4] = settings.seed;
    M.HEAP32[(config >> 2) + 5] = 0;
    const result = table.start(config);
    if (result !== MAKEOVER_OK) {
      showMessage(`The game could not start (${result}).`);
      return;
    }
    boxesPtr = M._malloc(16 * M._makeover_web_max_boxes());
    game = table;
    if (held.size) game.pause();
    if (settings.manual) {
      // The first picture, without a step: the test's first frame is the game's first.
      show();
    } else {
      requestAnimationFrame(loop);
    }
  }

  // What a test (or a curious player's console) may ask of the page.
  window.makeover = {
    settings,
    stats,
    // Manual pages: `frames` frames of 1/60 s, each composed onto the canvas.
    advance(frames) {
      for (let i = 0; i < frames && !ended; ++i) frame(STEP);
    },
    // The centre of the screen's first node of that name, moved by (dx, dy) scene points, in
    // canvas pixels, or null.
    nodePoint(name, dx = 0, dy = 0) {
      const xy = Module._malloc(8);
      const s = cString(name);
      const found = Module._makeover_web_node_point(s, dx, dy, xy);
      const p = {x: Module.HEAPF32[xy >> 2], y: Module.HEAPF32[(xy >> 2) + 1]};
      Module._free(s);
      Module._free(xy);
      return found ? p : null;
    },
    key(name) {
      const s = cString(name);
      const value = Module.UTF8ToString(Module._makeover_web_key(s));
      Module._free(s);
      return value;
    },
    // Resolves once everything written so far is in the browser's storage.
    persisted() {
      return new Promise((resolve) => {
        syncWaiters.push(resolve);
        persist();
      });
    },
    // Whether the data folder's writable directory holds the file `name`.
    hasFile(name) {
      return Module.FS.analyzePath(`/data/files/${name}`).exists;
    },
    get started() { return game !== null; },
    get inputs() { return inputs; },
    get ended() { return ended; },
    get videoShown() { return videos.length > 0; },
    get bannerShown() { return banner.classList.contains('shown'); },
    get audioUnlocked() { return audio.ctx !== null; },
    get musicState() { return audio.music.state; },
    get soundsDecoded() { return audio.decoded; },
  };

  createModule(Module).then((M) => {
    M.FS.mkdir('/data');
    M.FS.mount(M.IDBFS, {}, '/data');
    M.FS.syncfs(true, (err) => {
      if (err) console.log(`storage: the data folder was not read back: ${err}`);
      startGame();
    });
  }, (e) => {
    showMessage('The game could not be loaded.');
    console.log(`page: the game could not be loaded: ${e}`);
  });
}
