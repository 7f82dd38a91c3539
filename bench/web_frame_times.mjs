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
//   taskset -c N node bench/web_frame_times.mjs [ROUNDS] [--compiled]
//     DS_WEB_DIR (default build/web), DS_DESKTOP_PROGRAM (default build/default/drawing-school)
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
const rounds = +(args.find((a) => /^\d+$/.test(a)) || 5);
const road = fs.readFileSync(path.join(root, 'tests/web/road.txt'), 'utf8').replace(/^shot .*$/gm, '');
const desktop = {}, web = {};
const add = (into, text) => {
  for (const [scene, ms] of Object.entries(framesByScene(text))) (into[scene] ||= []).push(...ms);
};

const server = await serve(undefined, { isolated: true });
const browser = await launchBrowser(compiled ? ['--js-flags=--no-wasm-lazy-compilation --no-liftoff'] : []);
try {
  for (let r = 0; r < rounds; ++r) {
    const d = runScriptOnDesktop(road, 'bench-desktop');
    if (d.status !== 0) throw new Error('the desktop run failed:\n' + d.lines.join('\n'));
    add(desktop, d.frameTimes);
    const w = await runScriptInPage(browser, server.url, road);
    if (w.status !== 0) throw new Error('the web run failed:\n' + w.lines.join('\n'));
    add(web, w.frameTimes);
  }
} finally {
  await browser.close();
  server.close();
}

console.log(`frame times in ms over ${rounds} rounds of tests/web/road.txt (median / worst)` +
            (compiled ? ', WebAssembly compiled ahead (--compiled)' : ''));
console.log('scene'.padEnd(28) + 'frames'.padStart(7) + 'desktop'.padStart(18) + 'web'.padStart(18) + 'web/desktop'.padStart(16) + '  total ms desktop / web');
for (const scene of Object.keys(desktop)) {
  const a = summary(desktop[scene]), b = summary(web[scene] || []);
  const fmt = (s) => `${s.median.toFixed(2)} / ${s.worst.toFixed(2)}`.padStart(18);
  const total = (v) => (v || []).reduce((x, y) => x + y, 0).toFixed(0);
  const ratio = `${(b.median / a.median).toFixed(2)} / ${(b.worst / a.worst).toFixed(2)}`;
  console.log(scene.padEnd(28) + String(a.frames).padStart(7) + fmt(a) + fmt(b) + ratio.padStart(16) +
              `  ${total(desktop[scene])} / ${total(web[scene])}`);
}
