// Frame times of the web build against the desktop's, scene by scene: the
// browser tests' road (tests/web/road.txt, shots left out) is run in virtual
// time by the desktop program and in Chromium, both with --frame-times (the
// wall time of each drawn frame: its touch, its tick, its drawing), ROUNDS
// times each; per scene it prints the median and the worst frame of each
// and the ratios of the medians and of the worst frames. The page is served
// cross-origin isolated (serve.py --isolated): otherwise the browser's clock
// counts in tenths of a millisecond, coarser than many frames here.
//
// The page has no threads: what the desktop's worker and writer threads do
// beside the frames (read-aheads, encoding a saved drawing), the page does
// on its one thread after a frame, in what is left of the frame's 1/60 s;
// work that runs past that delays the next frame and is counted in its time.
//
// Chromium compiles WebAssembly lazily: a function is compiled when first
// called, by its quick baseline compiler, and only the ones that turn out hot
// are optimised later. So the first frame that runs new code (a scene's
// first frame) pays for compiling it and runs it slowly. --compiled starts
// Chromium with every function compiled by the optimising compiler before
// the game starts (V8's --no-wasm-lazy-compilation --no-liftoff): code as
// it runs once it is hot, which a page cannot ask for itself.
//
// --warm runs the page's warm-up worker (host/web/warmup.js) as the game's
// page does: started with the page, beside the script (--warm=before: the
// script starts once the worker is done, as when the splash outlasts it).
// --splash S lets the splash run S seconds instead of the road's 0.5 (the
// game's splash lasts 6; past 6.0 s the menu shows). --paced makes every
// frame last its 1/60 s on both sides, as a display paces them (the page's
// idle time then exists, as in the browser; run back to back, the page's
// frames would take the compiler threads' share of a core).
//
// --road whole runs the child's whole road instead (tests/e2e/road/road.txt
// as bench/whole_road.py writes it out): from the 6.5 s splash through the
// menu, the wheel and the list into a lesson, as a child taps, so every scene
// opens after the one before it has read its pictures ahead; then colouring,
// saving, the gallery, free drawing (its shots and keep-data copies left
// out). The browser tests' road skips that way in: it opens the lesson from
// a 0.5 s splash by command.
//
//   taskset -c N node bench/web_frame_times.mjs [ROUNDS] [--compiled] [--warm[=before]] [--splash S] [--paced] [--road whole]
//     DS_WEB_DIR (default build/web), DS_DESKTOP_PROGRAM (default build/default/drawing-school)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
process.env.DS_WEB_DIR ||= path.join(root, 'build/web');
process.env.DS_DESKTOP_PROGRAM ||= path.join(root, 'build/default/drawing-school');
const { framesByScene, launchBrowser, runScriptInPage, runScriptOnDesktop, serve, summary } =
  await import('../tests/web/harness.mjs');

const args = process.argv.slice(2);
const compiled = args.includes('--compiled');
const paced = args.includes('--paced');
const warmArg = args.find((a) => a === '--warm' || a.startsWith('--warm='));
const warm = warmArg ? (warmArg === '--warm=before' ? 'before' : 'parallel') : null;
const splashAt = args.indexOf('--splash');
const splash = splashAt >= 0 ? +args[splashAt + 1] : null;
if (splash !== null && !(splash > 0)) throw new Error('--splash takes seconds');
const rounds = +(args.find((a, i) => /^\d+$/.test(a) && args[i - 1] !== '--splash') || 5);
const roadAt = args.indexOf('--road');
const roadName = roadAt >= 0 ? args[roadAt + 1] : 'web';
if (roadName !== 'web' && roadName !== 'whole') throw new Error('--road takes web or whole');
if (roadName === 'whole' && splash !== null) throw new Error('--splash is for the web road (the whole road has its own)');
const roadText = roadName === 'web'
  ? fs.readFileSync(path.join(root, 'tests/web/road.txt'), 'utf8')
  : execFileSync('python3', [path.join(root, 'bench/whole_road.py'), '--script'], { encoding: 'utf8' });
// Shots and copies of the game's files are for the tests, never a child's:
// left out, their code does not run (or get optimised) among the frames timed.
let road = roadText.replace(/^(shot|keep-data) .*$/gm, '');
if (splash !== null) road = road.replace(/^wait [\d.]+$/m, `wait ${splash}`);
// Every frame of every round, and each round's worst frame, by scene.
const desktop = {}, web = {}, desktopWorst = {}, webWorst = {}, warmMs = [];
const add = (into, worst, text) => {
  for (const [scene, ms] of Object.entries(framesByScene(text))) {
    (into[scene] ||= []).push(...ms);
    (worst[scene] ||= []).push(Math.max(...ms));
  }
};

const server = await serve(undefined, { isolated: true });
const browser = await launchBrowser(compiled ? ['--js-flags=--no-wasm-lazy-compilation --no-liftoff'] : []);
try {
  for (let r = 0; r < rounds; ++r) {
    const d = runScriptOnDesktop(road, 'bench-desktop', { paced });
    if (d.status !== 0) throw new Error('the desktop run failed:\n' + d.lines.join('\n'));
    add(desktop, desktopWorst, d.frameTimes);
    const w = await runScriptInPage(browser, server.url, road, { paced, warm });
    if (w.status !== 0) throw new Error('the web run failed:\n' + w.lines.join('\n'));
    if (warm && (!w.warm || !w.warm.done || w.warm.error || w.warm.status !== 0))
      throw new Error('the warm-up worker failed: ' + JSON.stringify(w.warm));
    if (warm) warmMs.push(w.warm.ms);
    add(web, webWorst, w.frameTimes);
  }
} finally {
  await browser.close();
  server.close();
}

const roadFile = roadName === 'web' ? 'tests/web/road.txt' : 'tests/e2e/road/road.txt';
console.log(`frame times in ms over ${rounds} rounds of ${roadFile} (median / worst)` +
            (compiled ? ', WebAssembly compiled ahead (--compiled)' : '') +
            (warm ? `, warm-up worker ${warm === 'before' ? 'done before the script' : 'beside the script'}` : '') +
            (splash !== null ? `, splash ${splash} s` : '') + (paced ? ', paced' : ''));
if (warm) console.log(`warm-up worker: ${warmMs.map((m) => m.toFixed(0)).join(', ')} ms from the page's start to done`);
// A round's worst frame is one frame: one stall of the machine (another
// process, the browser's own threads on the same core) decides it, so
// besides the worst of all rounds the table gives the median of the rounds'
// worst frames, the worst frame of a typical round.
console.log('per scene: median frame / median of the rounds\' worst frames / worst frame of all rounds');
console.log('scene'.padEnd(26) + 'frames'.padStart(7) + 'desktop'.padStart(23) + 'web'.padStart(23) +
            'web/desktop'.padStart(19) + '  total ms desktop / web');
for (const scene of Object.keys(desktop)) {
  const a = summary(desktop[scene]), b = summary(web[scene] || []);
  const aw = summary(desktopWorst[scene]).median, bw = summary(webWorst[scene] || []).median;
  const fmt = (s, w) => `${s.median.toFixed(3)} / ${w.toFixed(2)} / ${s.worst.toFixed(2)}`.padStart(23);
  const total = (v) => (v || []).reduce((x, y) => x + y, 0).toFixed(0);
  const ratio = `${(b.median / a.median).toFixed(2)} / ${(bw / aw).toFixed(2)} / ${(b.worst / a.worst).toFixed(2)}`;
  console.log(scene.padEnd(26) + String(a.frames).padStart(7) + fmt(a, aw) + fmt(b, bw) + ratio.padStart(19) +
              `  ${total(desktop[scene])} / ${total(web[scene])}`);
}
// The page's clock (performance.now, cross-origin isolated) steps by 5 us.
console.log('(a median under 0.02 ms is within a few steps of the page\'s 5-microsecond clock: its ratio says little)');
