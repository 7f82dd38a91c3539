// The game's sound in a live page, through Chromium's real Web Audio: what
// reaches the speakers (an analyser on the context's output) and what the
// buffer sources do (listenToAudio in harness.mjs). The splash's voices are
// heard; the menu's music loops; the menu's sound button silences music and
// effects while the music goes on; a hidden page stops the sound where it is
// and a shown one goes on from there. The buttons are pressed with the mouse
// on a window of another shape than the game's, at two screen pixels per
// CSS pixel (exact fit stretches the game; the clicks must still land).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  Mouse, audioContextState, audioSources, launchBrowser, listenToAudio, loudestWithin, serve, setPageHidden,
  waitForScene,
} from './harness.mjs';

let browser, server;
before(async () => {
  server = await serve();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Below this the speakers get nothing a child could hear; the game's sounds
// peak at 0.1 to 0.6 within any half second.
const AUDIBLE = 0.005;
// The analyser still holds the last 93 ms when the sound changes.
const SETTLE_MS = 150;

const named = (sources, file) => sources.filter((s) => s.path && s.path.endsWith(file));

test('effects, looping music, the sound button and a hidden page, as heard', async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 });
  await listenToAudio(context);
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  try {
    await page.goto(server.url + '?autostart&audio-log');
    const mouse = await Mouse.on(page);

    // The splash: its jingle and the two voices, from the packed assets, heard.
    await waitForScene(page, 'LoadingLayer');
    let loudest = 0;
    for (const until = Date.now() + 8000; (await audioSources(page)).length < 3 && Date.now() < until;) {
      loudest = Math.max(loudest, await loudestWithin(page, 250));
    }
    const splash = await audioSources(page);
    assert.deepEqual(splash.slice(0, 3).map((s) => s.path.replace(/^.*\//, '')),
                     ['gb.mp3', 'tumble nook.mp3', 'lumiyuzi.mp3'], 'the jingle, then the two voices');
    assert.ok(splash.slice(0, 3).every((s) => s.path.startsWith('/app/res/') && s.gain === 1 && !s.loop),
              `effects at full volume, once each: ${JSON.stringify(splash.slice(0, 3))}`);
    loudest = Math.max(loudest, await loudestWithin(page, 300));
    assert.ok(loudest > AUDIBLE, `the splash is heard (loudest ${loudest})`);

    // The menu starts its music, looping.
    await waitForScene(page, 'HelloWorld', 12000);
    await page.waitForFunction(() => window.__audio.sources().some((s) => s.path && s.path.endsWith('sounds/bg.mp3')));
    const [music] = named(await audioSources(page), 'sounds/bg.mp3');
    assert.ok(music.loop && music.gain === 1 && music.duration > 1, `the music: ${JSON.stringify(music)}`);
    const heardMusic = await loudestWithin(page, 500);
    assert.ok(heardMusic > AUDIBLE, `the music is heard (loudest ${heardMusic})`);

    // Sound off: the music plays on at volume 0, and nothing is heard.
    await page.waitForTimeout(300);
    await mouse.tapNode('music');
    await page.waitForFunction((i) => window.__audio.sources()[i].gain === 0, music.index, { timeout: 3000 })
      .catch(() => assert.fail('the sound button did not set the music volume to 0'));
    await page.waitForTimeout(SETTLE_MS);
    assert.equal(await loudestWithin(page, 400), 0, 'sound off: silence');
    let now = await audioSources(page);
    assert.ok(!now[music.index].stopped && !now[music.index].ended, 'the music goes on at volume 0');
    assert.equal(named(now, 'sounds/bg.mp3').length, 1, 'and is not started again');

    // Sound on: the same music is heard again.
    await mouse.tapNode('music');
    await page.waitForFunction((i) => window.__audio.sources()[i].gain === 1, music.index, { timeout: 3000 })
      .catch(() => assert.fail('the sound button did not set the music volume back to 1'));
    await page.waitForTimeout(SETTLE_MS);
    assert.ok((await loudestWithin(page, 500)) > AUDIBLE, 'sound on: the music is heard again');

    // Hidden: the sound stops where it is (the audio clock stands still);
    // shown: it goes on, the same source, from there.
    await setPageHidden(page, true);
    await page.waitForFunction(() => window.__audio.context().state === 'suspended', null, { timeout: 3000 })
      .catch(() => assert.fail('the sound goes on in a hidden page'));
    const away = await audioContextState(page);
    await page.waitForTimeout(400);
    assert.equal((await audioContextState(page)).time, away.time, 'nothing is played while the page is hidden');
    await setPageHidden(page, false);
    await page.waitForFunction(() => window.__audio.context().state === 'running', null, { timeout: 3000 })
      .catch(() => assert.fail('the sound did not come back with the page'));
    await page.waitForTimeout(SETTLE_MS);
    assert.ok((await loudestWithin(page, 500)) > AUDIBLE, 'shown again: the music is heard');
    now = await audioSources(page);
    assert.ok(!now[music.index].stopped && !now[music.index].ended && named(now, 'sounds/bg.mp3').length === 1,
              'the music went on, not started again');

    // Looping: past the end of its file the same source still plays, and is heard.
    const pastEnd = music.startedAt + music.duration + 0.5;
    await page.waitForFunction((t) => window.__audio.context().currentTime > t, pastEnd,
                               { timeout: 15000, polling: 100 });
    now = await audioSources(page);
    assert.ok(!now[music.index].ended, `the music did not end after its ${music.duration.toFixed(2)} s`);
    assert.ok((await loudestWithin(page, 500)) > AUDIBLE, 'the music is heard after its first round');

    // Sound off, then a button: its click plays at volume 0, unheard.
    await mouse.tapNode('music');
    await page.waitForFunction((i) => window.__audio.sources()[i].gain === 0, music.index, { timeout: 3000 });
    await page.waitForTimeout(SETTLE_MS);
    const clicksBefore = named(await audioSources(page), 'sounds/btn.mp3').length;
    const listening = loudestWithin(page, 600);
    await mouse.tapNode('iearnDrawing');
    assert.equal(await listening, 0, 'the click of a button is silent with sound off');
    await waitForScene(page, 'SelectScene_1');
    now = await audioSources(page);
    const clicks = named(now, 'sounds/btn.mp3');
    assert.equal(clicks.length, clicksBefore + 1, 'the button played its click');
    assert.equal(clicks[clicks.length - 1].gain, 0, 'at the effects volume 0');
    assert.ok(!now[music.index].stopped && !now[music.index].ended, 'the music goes on into the next scene');
  } catch (e) {
    e.message += '\npage log:\n' + lines.slice(-40).join('\n');
    throw e;
  } finally {
    await context.close();
  }
});
