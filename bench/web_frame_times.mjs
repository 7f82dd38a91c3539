// Frame times of the web build against the desktop's, scene by scene: the
// browser tests' road (tests/web/road.txt, shots left out) is run in virtual
// time by the desktop program and in Chromium, both with --frame-times (the
// wall time of each drawn frame: its touch, its tick, its drawing), ROUNDS
// times each; per scene it prints the median and the worst frame of each
// and the ratio of the medians. The browser's clock is coarse (0.1 ms) on a
// page that is not cross-origin isolated.
//
//   taskset -c N node bench/web_frame_times.mjs [ROUNDS]
//     DS_WEB_DIR (default build/web), DS_DESKTOP_PROGRAM (default build/default/drawing-school)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
process.env.DS_WEB_DIR ||= path.join(root, 'build/web');
process.env.DS_DESKTOP_PROGRAM ||= path.join(root, 'build/default/drawing-school');
const { framesByScene, launchBrowser, runScriptInPage, runScriptOnDesktop, serve, summary } =
  await import('../tests/web/harness.mjs');

const rounds = +(process.argv[2] || 5);
const road = fs.readFileSync(path.join(root, 'tests/web/road.txt'), 'utf8').replace(/^shot .*$/gm, '');
const desktop = {}, web = {};
const add = (into, text) => {
  for (const [scene, ms] of Object.entries(framesByScene(text))) (into[scene] ||= []).push(...ms);
};

const server = await serve();
const browser = await launchBrowser();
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

console.log(`frame times in ms over ${rounds} rounds of tests/web/road.txt (median / worst)`);
console.log('scene'.padEnd(28) + 'frames'.padStart(7) + 'desktop'.padStart(18) + 'web'.padStart(18) + 'web/desktop'.padStart(13) + '  total ms desktop / web');
for (const scene of Object.keys(desktop)) {
  const a = summary(desktop[scene]), b = summary(web[scene] || []);
  const fmt = (s) => `${s.median.toFixed(2)} / ${s.worst.toFixed(2)}`.padStart(18);
  const total = (v) => (v || []).reduce((x, y) => x + y, 0).toFixed(0);
  console.log(scene.padEnd(28) + String(a.frames).padStart(7) + fmt(a) + fmt(b) + (b.median / a.median).toFixed(2).padStart(13) +
              `  ${total(desktop[scene])} / ${total(web[scene])}`);
}
