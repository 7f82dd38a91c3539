// What the browser tests share: the web build served on 127.0.0.1, Debian's
// Chromium driven by playwright-core, the desktop program for comparison.
// tests/web/run.sh checks that everything is there before any test starts.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const config = {
  webDir: process.env.DS_WEB_DIR,                // the web build: game.js, game.wasm, game.data, index.html
  desktop: process.env.DS_DESKTOP_PROGRAM,       // build/default/drawing-school
  outDir: process.env.DS_TEST_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'ds-web-')),
  chromium: process.env.DS_CHROMIUM || 'chromium',
};
fs.mkdirSync(config.outDir, { recursive: true });
// A folder of our own (no DS_TEST_OUT: a bench or a hand run) goes with the
// process; the tests' folders are kept for their reports.
if (!process.env.DS_TEST_OUT) process.on('exit', () => fs.rmSync(config.outDir, { recursive: true, force: true }));

export const DESIGN = { width: 1136, height: 640 };

// The game seeds its randomness (the drifting cloud, the particles) with the
// wall clock when it starts; a run that is to paint the same frames on the
// desktop and in the browser starts both clocks at this second: the desktop
// program through libfaketime (its monotonic clock left alone), the page by
// its Date.now.
export const START_TIME = Date.UTC(2026, 11, 24, 12, 0, 0) / 1000;
export const FAKETIME_LIB = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';

// Starts host/web/serve.py on a free port; resolves to { url, close }.
// isolated: a cross-origin-isolated page, whose clock is finer.
export function serve(dir = config.webDir, { isolated = false } = {}) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(dir, 'serve.py'), '--port', '0', '--dir', dir, ...(isolated ? ['--isolated'] : [])],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    let seen = '';
    const timer = setTimeout(() => { server.kill(); reject(new Error('serve.py printed no address in 10 s')); }, 10000);
    server.on('exit', (code) => reject(new Error(`serve.py ended (status ${code}) before it served`)));
    server.stdout.on('data', (d) => {
      seen += d;
      const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], close: () => server.kill() });
      }
    });
  });
}

function findOnPath(name) {
  if (name.includes('/')) return name;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, name);
    if (fs.existsSync(p)) return p;
  }
  return name;
}

// extraArgs: more Chromium switches (the frame-time bench's --compiled).
export function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: findOnPath(config.chromium),
    headless: true,
    // Sound may start before the user has touched the page, so a test hears the splash.
    args: ['--autoplay-policy=no-user-gesture-required', ...extraArgs],
  });
}

// A page of the game; its console goes to `log` (and is kept for the test).
export async function openPage(browser, url, { width = 1136, height = 640, scale = 1, touch = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale, hasTouch: touch });
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('pageerror: ' + e));
  await page.goto(url);
  return page;
}

// Runs a touch script in a page (?script), in virtual time.
// Resolves to { status, shots: {name: Buffer}, lines: [console lines],
// frameTimes: text of --frame-times }.
// files: { path: text } written over the packed files first; paced: every
// frame lasts its 1/60 s (--paced); warm: the page's warm-up worker runs
// ('parallel': started with the page, as for the game; 'before': the script
// starts once it is done). The result's `warm` is the worker's report.
export async function runScriptInPage(browser, url, script, { files = {}, paced = false, warm = null } = {}) {
  const page = await openPage(browser, url + (warm ? '?script&warm' : '?script'));
  const result = await page.evaluate(async ([text, start, files, paced, warm]) => {
    const game = await window.drawingSchool;
    const warmReport = warm === 'before' ? await window.drawingSchoolWarm : null;
    for (const [p, content] of Object.entries(files)) game.FS.writeFile(p, content);
    const started = performance.now();
    Date.now = () => start * 1000 + (performance.now() - started);
    game.FS.mkdirTree('/run');
    game.FS.writeFile('/run/script.txt', text);
    // The run's console lines are kept here and handed over at its end:
    // each console call reaches this test through the DevTools protocol, and
    // that traffic (Chromium's browser process and node, on the cores the
    // page runs on) would land in the frames being timed; a child's browser
    // has no such listener.
    const lines = [];
    const { log, error } = console;
    console.log = (text) => lines.push(String(text));
    console.error = (text) => lines.push(String(text));
    let status, trapped = true;
    try {
      status = game.ccall('ds_web_run_script', 'number', ['string', 'string', 'string', 'number'],
                          ['/run/script.txt', '/run/out', '/run/frame-times.txt', paced ? 1 : 0]);
      trapped = false;
    } finally {
      // The page's queued log lines, also when the run ends in a trap; then
      // what was logged goes to the console, for the failure's report.
      if (game.flushLog) game.flushLog();
      Object.assign(console, { log, error });
      if (trapped) for (const line of lines) log(line);
    }
    const frameTimes = game.FS.analyzePath('/run/frame-times.txt').exists
      ? game.FS.readFile('/run/frame-times.txt', { encoding: 'utf8' }) : '';
    const shots = {};
    const made = game.FS.analyzePath('/run/out').exists;  // not for a script refused before it ran
    for (const f of made ? game.FS.readdir('/run/out') : []) {
      if (f.endsWith('.png')) shots[f] = Array.from(game.FS.readFile('/run/out/' + f));
    }
    return { status, shots, lines, frameTimes, warm: warm === 'parallel' ? await window.drawingSchoolWarm : warmReport };
  }, [script, START_TIME, files, paced, warm]);
  const shots = {};
  for (const [name, bytes] of Object.entries(result.shots)) shots[name] = Buffer.from(bytes);
  const lines = page.lines.concat(result.lines);
  await page.context().close();
  return { status: result.status, shots, lines, frameTimes: result.frameTimes, warm: result.warm };
}

// The same script through the desktop program (drawing-school --headless),
// its clock started at START_TIME.
export function runScriptOnDesktop(script, name, { paced = false } = {}) {
  const dir = path.join(config.outDir, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const scriptPath = path.join(dir, 'script.txt');
  fs.writeFileSync(scriptPath, script);
  const out = path.join(dir, 'shots');
  const times = path.join(dir, 'frame-times.txt');
  const at = new Date(START_TIME * 1000).toISOString().replace('T', ' ').slice(0, 19);
  const env = { ...process.env, LD_PRELOAD: FAKETIME_LIB, FAKETIME: '@' + at, TZ: 'UTC',
                FAKETIME_DONT_FAKE_MONOTONIC: '1', FAKETIME_NO_CACHE: '1' };
  const r = spawnSync(config.desktop, ['--headless', '--script', scriptPath, '--out', out, '--frame-times', times,
                                       ...(paced ? ['--paced'] : [])],
                      { encoding: 'utf8', env });
  if (r.error) throw new Error(`cannot run ${config.desktop}: ${r.error.message}`);
  const shots = {};
  for (const f of fs.existsSync(out) ? fs.readdirSync(out) : []) {
    if (f.endsWith('.png')) shots[f] = fs.readFileSync(path.join(out, f));
  }
  return { status: r.status, shots, lines: (r.stdout + r.stderr).split('\n'),
           frameTimes: fs.existsSync(times) ? fs.readFileSync(times, 'utf8') : '' };
}

export function save(name, bytes) {
  const p = path.join(config.outDir, name);
  fs.writeFileSync(p, bytes);
  return p;
}

// Bytes from a page to the test as base64 (far quicker than a list of numbers).
function definePageHelpers(page) {
  return page.evaluate(() => {
    window.toBase64 ||= (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
  });
}

// RGBA pixels of a PNG, decoded by the browser (no colour management for
// these files: they carry no colour profile).
export async function decodePng(page, bytes) {
  await definePageHelpers(page);
  const img = await page.evaluate(async (b64) => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bmp = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    return { width: bmp.width, height: bmp.height, data: toBase64(ctx.getImageData(0, 0, bmp.width, bmp.height).data) };
  }, bytes.toString('base64'));
  return { width: img.width, height: img.height, data: Buffer.from(img.data, 'base64') };
}

// Median and worst of a list of numbers.
export function summary(values) {
  const v = values.slice().sort((a, b) => a - b);
  if (!v.length) return { frames: 0, median: NaN, worst: NaN };
  const mid = v.length >> 1;
  const median = v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
  return { frames: v.length, median: +median.toFixed(3), worst: +v[v.length - 1].toFixed(3) };
}

// --frame-times text ("SCENE MS" a line) as { scene: [ms, ...] }.
export function framesByScene(text) {
  const by = {};
  for (const line of text.split('\n')) {
    const [scene, ms] = line.trim().split(/\s+/);
    if (!scene || ms === undefined) continue;
    (by[scene] ||= []).push(+ms);
  }
  return by;
}

// ---- a live game in a page, driven by touch ----

export const sceneOf = (page) => page.evaluate(() => window.game.UTF8ToString(window.game._ds_web_scene()));

export async function waitForScene(page, name, timeout = 15000) {
  await page.waitForFunction((n) => window.game && window.game.UTF8ToString(window.game._ds_web_scene()) === n,
                             name, { timeout, polling: 50 })
    .catch(async () => { throw new Error(`scene ${name} did not come; the running scene is ${await sceneOf(page)}`); });
}

// A design point (origin bottom left) in the page's CSS pixels, through the
// canvas's place and size.
export function designToPage(page, x, y) {
  return page.evaluate(([x, y, w, h]) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left + x * r.width / w, y: r.top + (h - y) * r.height / h };
  }, [x, y, DESIGN.width, DESIGN.height]);
}

// The centre of the first visible node of that name, in design points.
export async function nodeCentre(page, name) {
  const rect = await page.evaluate((n) => {
    const g = window.game;
    const p = g.ccall('ds_web_find_node', 'number', ['string'], [n]);
    return p ? Array.from(g.HEAPF32.subarray(p >> 2, (p >> 2) + 4)) : null;
  }, name);
  if (!rect) throw new Error(`no visible node named ${name} in ${await sceneOf(page)}`);
  return { x: rect[0] + rect[2] / 2, y: rect[1] + rect[3] / 2 };
}

// One finger, through the browser's own touch input (touch events and the
// pointer events made from them), at design points.
export class Finger {
  constructor(page, cdp) { this.page = page; this.cdp = cdp; }
  static async on(page) { return new Finger(page, await page.context().newCDPSession(page)); }
  async send(type, x, y) {
    const points = type === 'touchEnd' ? [] : [await designToPage(this.page, x, y)];
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  }
  async tap(x, y) {
    await this.send('touchStart', x, y);
    await this.page.waitForTimeout(60);
    await this.send('touchEnd', x, y);
  }
  async tapNode(name) {
    const c = await nodeCentre(this.page, name);
    await this.tap(c.x, c.y);
  }
  async drag(from, to, steps = 20) {
    await this.send('touchStart', from.x, from.y);
    for (let i = 1; i <= steps; ++i) {
      await this.page.waitForTimeout(16);
      await this.send('touchMove', from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    }
    await this.send('touchEnd', to.x, to.y);
  }
}

// The mouse's main button, at design points (the same moves as a Finger).
export class Mouse {
  constructor(page) { this.page = page; }
  static async on(page) { return new Mouse(page); }
  async tap(x, y) {
    const p = await designToPage(this.page, x, y);
    await this.page.mouse.move(p.x, p.y);
    await this.page.mouse.down();
    await this.page.waitForTimeout(60);
    await this.page.mouse.up();
  }
  async tapNode(name) {
    const c = await nodeCentre(this.page, name);
    await this.tap(c.x, c.y);
  }
}

// The page's pixels as the screen shows them: { width, height, at(x, y) -> [r, g, b] }
// at design points.
export async function screenPixels(page) {
  const png = await page.screenshot();
  const img = await decodePng(page, png);
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, ratio: window.devicePixelRatio };
  });
  return {
    png,
    at(x, y) {
      const px = Math.round((box.left + x * box.width / DESIGN.width) * box.ratio);
      const py = Math.round((box.top + (DESIGN.height - y) * box.height / DESIGN.height) * box.ratio);
      const i = 4 * (py * img.width + px);
      return [img.data[i], img.data[i + 1], img.data[i + 2]];
    },
  };
}

// The page hidden or shown, as the browser tells it when the tab goes to the
// back or comes to the front (a headless browser never hides its pages).
export function setPageHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// ---- what the page's Web Audio really does ----
//
// Installed into a browser context before any page script runs: every audio
// context's output also feeds an analyser (the signal a listener would hear),
// and every buffer source that starts is recorded with what it plays and how:
// its sound file (from the page's audio log, which the host fills at each
// start), loop flag, playback rate, start offset, the gain it plays through,
// and whether it was stopped or ran to its end. Nothing of the host is
// replaced: the real nodes play.
export function listenToAudio(context) {
  return context.addInitScript(() => {
    const sources = [];
    const contexts = [];
    const realDestination = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'destination').get;
    Object.defineProperty(BaseAudioContext.prototype, 'destination', {
      configurable: true,
      get() {
        if (!this.__out) {
          const speakers = realDestination.call(this);
          this.__out = new GainNode(this);
          this.__ear = new AnalyserNode(this, { fftSize: 4096 });
          this.__out.connect(this.__ear);
          this.__out.connect(speakers);
          contexts.push(this);
        }
        return this.__out;
      },
    });
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function(target, ...rest) {
      if (this instanceof AudioBufferSourceNode) this.__to = target;
      return connect.call(this, target, ...rest);
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function(when = 0, offset = 0, ...rest) {
      const log = window.game && window.game.audioLog;
      const record = { node: this, logIndex: log ? log.length : -1, startedAt: this.context.currentTime, offset,
                       loop: this.loop, rate: this.playbackRate.value, duration: this.buffer ? this.buffer.duration : 0,
                       stopped: false, stoppedAt: null, ended: false, endedAt: null };
      this.addEventListener('ended', () => { record.ended = true; record.endedAt = this.context.currentTime; });
      sources.push(record);
      return start.call(this, when, offset, ...rest);
    };
    const stop = AudioBufferSourceNode.prototype.stop;
    AudioBufferSourceNode.prototype.stop = function(...args) {
      const r = sources.find((s) => s.node === this);
      if (r && !r.stopped) { r.stopped = true; r.stoppedAt = this.context.currentTime; }
      return stop.call(this, ...args);
    };
    window.__audio = {
      context: () => contexts[contexts.length - 1] || null,
      // Every source started so far, in order (index = its start).
      sources: () => sources.map((s, index) => {
        const log = window.game && window.game.audioLog;
        const entry = log && log[s.logIndex];
        return { index, path: entry ? entry.path : null, startedAt: s.startedAt, offset: s.offset, loop: s.loop,
                 rate: s.rate, duration: s.duration, stopped: s.stopped, stoppedAt: s.stoppedAt, ended: s.ended, endedAt: s.endedAt,
                 gain: s.node.__to && s.node.__to.gain ? s.node.__to.gain.value : null };
      }),
      // The loudest sample the speakers get within the next `ms` milliseconds.
      peak: (ms) => new Promise((resolve) => {
        const ctx = contexts[contexts.length - 1];
        if (!ctx) { resolve(0); return; }
        const buffer = new Float32Array(ctx.__ear.fftSize);
        let loudest = 0;
        const look = () => {
          ctx.__ear.getFloatTimeDomainData(buffer);
          for (const v of buffer) loudest = Math.max(loudest, Math.abs(v));
        };
        const timer = setInterval(look, 40);
        setTimeout(() => { clearInterval(timer); look(); resolve(loudest); }, ms);
      }),
    };
  });
}

// { state, time } of the page's audio context; sources as listenToAudio records them.
export const audioContextState = (page) =>
  page.evaluate(() => { const c = window.__audio.context(); return c ? { state: c.state, time: c.currentTime } : null; });
export const audioSources = (page) => page.evaluate(() => window.__audio.sources());
// The loudest sample heard over the next `ms` milliseconds (0: silence).
export const loudestWithin = (page, ms) => page.evaluate((t) => window.__audio.peak(t), ms);

// The files kept in the page's IndexedDB for the writable folder, read
// straight from IndexedDB (IDBFS keeps one record per path in the store
// FILE_DATA of a database named after the folder): { path: byteLength },
// folders left out.
export function storedFiles(page, folder = '/data') {
  return readStore(page, folder, false);
}

// A file's bytes as kept in IndexedDB (see storedFiles); null when it is not there.
export async function storedFile(page, filePath, folder = '/data') {
  const files = await readStore(page, folder, true);
  return filePath in files ? Buffer.from(files[filePath], 'base64') : null;
}

// { path: the bytes in base64, or their count unless withBytes }.
async function readStore(page, folder, withBytes) {
  await definePageHelpers(page);
  return page.evaluate(async ([name, withBytes]) => {
    const done = (r) => new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(new Error(`IndexedDB ${name}: ${r.error}`));
    });
    const db = await done(indexedDB.open(name));
    try {
      if (!db.objectStoreNames.contains('FILE_DATA')) return {};
      const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
      const [keys, values] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
      const files = {};
      keys.forEach((k, i) => {
        const contents = values[i].contents;
        // IDBFS keeps the bytes as an Int8Array.
        if (contents) files[k] = withBytes ? toBase64(new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength)) : contents.length;
      });
      return files;
    } finally {
      db.close();
    }
  }, [folder, withBytes]);
}
