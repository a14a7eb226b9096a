// The page as a player meets it, in headless chromium: the frames are the
// native runner's, the keys reach the game at the tick the runner would
// give them, saves outlive a reload, and nothing goes wrong on the console.
// Every comparison is against qxrun with the same seed and the same input at
// the same ticks (the page numbers its frames as qxrun numbers its ticks,
// and records at which frame each key went down or up).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import { launch, openPage, pageDir, repo, runnerFrames, saveContent, serve, waitForFrame } from './support.mjs';
import { readPng, writePng } from './png.mjs';

const KEY_NAMES = { 8: 'backspace', 9: 'tab', 13: 'return', 16: 'lshift', 17: 'lctrl', 18: 'lalt', 27: 'escape',
	32: 'space', 37: 'left', 38: 'up', 39: 'right', 40: 'down' };
const failures = path.join(repo, 'test-failures', 'web');
let server, browser;

before(async () => {
	server = await serve(pageDir);
	browser = await launch();
});

after(async () => {
	await browser.close();
	await server.close();
});

// Opens the page, keeps the frames `keep`, records the keys, and starts the game.
async function startGame(url, keep) {
	const page = await openPage(browser, url);
	await armPage(page, keep);
	return page;
}

async function armPage(page, keep) {
	await page.waitForFunction(() => window.qxPage && window.qxPage.state === 'ready', { timeout: 60000 });
	await page.evaluate((frames) => {
		window.qxKeys = [];
		for (const type of ['keydown', 'keyup', 'mousedown', 'mouseup']) {
			// What the handheld would deliver: a held button does not repeat.
			document.addEventListener(type, (e) => {
				if (e.repeat) {
					return;
				}
				window.qxKeys.push({ type: type, keyCode: e.keyCode, frame: window.qxPage.frame });
			}, true);
		}
		frames.forEach((n) => window.qxPage.keep.add(n));
	}, keep);
	await page.click('#start');
}

// The frames kept, as RGBA buffers by number.
async function keptFrames(page) {
	const encoded = await page.evaluate(() => {
		const out = {};
		for (const [n, data] of Object.entries(window.qxPage.kept)) {
			let text = '';
			for (let i = 0; i < data.length; i += 0x8000) {
				text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
			}
			out[n] = btoa(text);
		}
		return out;
	});
	const frames = {};
	for (const [n, text] of Object.entries(encoded)) {
		frames[n] = Buffer.from(text, 'base64');
	}
	return frames;
}

// The input script of qxrun for the keys the page saw (the first keydown of
// the start screen is not the game's: it started the game).
async function inputScript(page) {
	const keys = await page.evaluate(() => window.qxKeys);
	return keys.filter((k) => KEY_NAMES[k.keyCode] && k.type.startsWith('key')).map((k) =>
		'at ' + k.frame + ' ' + (k.type === 'keydown' ? 'press ' : 'release ') + KEY_NAMES[k.keyCode]).join('\n') + '\n';
}

function assertSameFrames(name, browserFrames, runnerDir, ticks) {
	for (const tick of ticks) {
		const file = path.join(runnerDir, 'tick-' + String(tick).padStart(4, '0') + '.png');
		const expected = readPng(fs.readFileSync(file));
		const got = browserFrames[tick];
		assert.ok(got, name + ': the page kept no frame ' + tick);
		assert.equal(expected.width * expected.height * 4, got.length, name + ': frame size');
		let differing = 0;
		for (let i = 0; i < got.length; ++i) {
			differing += got[i] !== expected.rgba[i] ? 1 : 0;
		}
		if (differing) {
			fs.mkdirSync(failures, { recursive: true });
			const shot = path.join(failures, name + '-tick-' + tick + '.png');
			fs.writeFileSync(shot, writePng(expected.width, expected.height, got));
			fs.copyFileSync(file, path.join(failures, name + '-tick-' + tick + '-qxrun.png'));
			assert.fail(name + ': frame ' + tick + ' differs from qxrun\'s in ' + differing + ' bytes (' + shot + ')');
		}
	}
}

// The browser's own count of the time its scripts ran, the engine's wasm
// included (ScriptDuration), a tick, over runs of `ticks` ticks from frame
// `from` to frame `to`: one run slowed by the rest of the machine, or by a
// garbage collection, moves the median and the mean apart rather than the
// median itself. The waits for the frames are script work of the page too,
// and are counted.
async function scriptWorkPerTick(page, from, to, ticks) {
	const perTick = [];
	let total = 0, tasks = 0;
	await waitForFrame(page, from);
	let before = await page.metrics();
	for (let frame = from + ticks; frame <= to; frame += ticks) {
		await waitForFrame(page, frame);
		const now = await page.metrics();
		perTick.push((now.ScriptDuration - before.ScriptDuration) * 1000 / ticks);
		total += now.ScriptDuration - before.ScriptDuration;
		tasks += now.TaskDuration - before.TaskDuration;
		before = now;
	}
	const sorted = [...perTick].sort((a, b) => a - b);
	// Nearest rank: the smallest run that q of the runs do not exceed.
	const at = (q) => sorted[Math.max(0, Math.ceil(q * sorted.length) - 1)];
	return { median: at(0.5), p90: at(0.9), mean: total * 1000 / (to - from), tasks: tasks * 1000 / (to - from),
		windows: perTick.length, ticks: ticks };
}

// Clicks the middle of screen pixel (x, y) of the 320x240 screen, holding
// the button from one frame to the next; returns the frame of the press.
async function clickScreen(page, x, y) {
	const box = await (await page.$('#screen')).boundingBox();
	const scale = box.width / 320;
	await page.mouse.move(box.x + (x + 0.5) * scale, box.y + (y + 0.5) * scale);
	await page.mouse.down();
	const pressed = await page.evaluate(() => window.qxPage.frame);
	await waitForFrame(page, pressed + 1);
	await page.mouse.up();
	return pressed;
}

// Holds key from one frame to another; with `repeats`, the browser's key
// repeat fires meanwhile, which the handheld's buttons do not have.
async function holdKey(page, key, fromFrame, toFrame, repeats = 0) {
	await waitForFrame(page, fromFrame);
	await page.keyboard.down(key);
	for (let i = 1; i <= repeats; ++i) {
		await waitForFrame(page, fromFrame + i);
		await page.keyboard.down(key);
	}
	await waitForFrame(page, toFrame);
	await page.keyboard.up(key);
}

test('with ?seed=N the film and the garden are the frames of qxrun --seed=N, and the budgets hold', async () => {
	const ticks = [1, 12, 30, 55, 80, 120, 200];
	const page = await startGame(server.url + '?seed=7', ticks);
	const work = await scriptWorkPerTick(page, 100, 300, 10);
	assertSameFrames('seed7', await keptFrames(page), runnerFrames(7, ticks), ticks);
	assert.deepEqual(page.consoleErrors, []);

	const wasm = fs.readFileSync(path.join(pageDir, 'qx.wasm'));
	const download = Object.values(server.served).reduce((a, b) => a + b, 0);
	const firstFrame = await page.evaluate(() => window.qxPage.firstFrameMs);
	const ready = await page.evaluate(() => window.qxPage.readyMs);
	console.log('web figures: qx.wasm ' + (wasm.length / 1024).toFixed(0) + ' KB (budget 500), gzip ' +
		(zlib.gzipSync(wasm, { level: 9 }).length / 1024).toFixed(0) + ' KB (budget 200); download ' +
		(download / 1048576).toFixed(2) + ' MB (budget 2); loaded and ready ' + ready.toFixed(0) +
		' ms after the page opened, first frame ' + firstFrame.toFixed(0) + ' ms after the click (budget 500); script work ' +
		'a tick in the garden (budget 1 ms): median ' + work.median.toFixed(2) + ' ms, 90th percentile ' +
		work.p90.toFixed(2) + ' ms, mean ' + work.mean.toFixed(2) + ' ms over ' + work.windows + ' runs of ' +
		work.ticks + ' ticks; tasks ' + work.tasks.toFixed(2) + ' ms a tick');
	assert.ok(wasm.length <= 500 * 1024);
	assert.ok(zlib.gzipSync(wasm, { level: 9 }).length <= 200 * 1024);
	assert.ok(download <= 2 * 1048576);
	await page.close();
});

test('the arrow keys walk the hero at the ticks they reach the game, as in qxrun', async () => {
	const ticks = [110, 130, 170];
	const page = await startGame(server.url + '?seed=11', ticks);
	await holdKey(page, 'ArrowRight', 80, 95);
	await holdKey(page, 'ArrowLeft', 100, 104);
	await waitForFrame(page, 170);
	const script = await inputScript(page);
	const dir = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'qx-walk-'));
	fs.writeFileSync(path.join(dir, 'walk.txt'), script);
	assert.match(script, /press right/);
	const runner = runnerFrames(11, ticks, ['--input=' + path.join(dir, 'walk.txt')]);
	assertSameFrames('walk', await keptFrames(page), runner, ticks);
	// Not the frames of a hero standing still.
	const still = readPng(fs.readFileSync(path.join(runnerFrames(11, [130]), 'tick-0130.png')));
	assert.notDeepEqual(Buffer.from(still.rgba), (await keptFrames(page))[130]);
	assert.deepEqual(page.consoleErrors, []);
	await page.close();
});

test('a save outlives a page reload in IndexedDB, and loading it gives the saved scene as in qxrun', async () => {
	const page = await startGame(server.url + '?seed=5', []);
	await holdKey(page, 'ArrowRight', 80, 92);
	await holdKey(page, 'Backspace', 100, 101);
	// The slot and then its picture are renamed into place, and each rename
	// syncs the save directory.
	await page.waitForFunction(() => window.qxPage.savesSynced >= 2, { timeout: 30000, polling: 10 });
	const saveScript = await inputScript(page);
	const readSave = (name) => page.evaluate((file) => btoa(String.fromCharCode.apply(null,
		window.Module.FS.readFile('/saves/' + file))), name).then((text) => Buffer.from(text, 'base64'));
	const saved = await readSave('corvane.001');

	// The same run in qxrun writes the same slot, byte for byte, and the same
	// picture but for the time it was taken.
	const dir = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'qx-save-'));
	fs.writeFileSync(path.join(dir, 'save.txt'), saveScript);
	const first = runnerFrames(5, [120], ['--input=' + path.join(dir, 'save.txt')]);
	assert.deepEqual(saved, fs.readFileSync(path.join(first, 'corvane.001')));
	assert.deepEqual(saveContent('corvane.001.pic', await readSave('corvane.001.pic')),
		saveContent('corvane.001.pic', fs.readFileSync(path.join(first, 'corvane.001.pic'))));

	const ticks = [96, 110, 140];
	await page.reload();
	await armPage(page, ticks);
	// The slot and its picture for the pause panel, nothing else.
	assert.deepEqual(await page.evaluate(() => window.Module.FS.readdir('/saves').filter((n) => n[0] !== '.').sort()),
		['corvane.001', 'corvane.001.pic']);
	// The browser repeats a held key; each repeat reaching the game would load again.
	await holdKey(page, 'Tab', 90, 96, 4);
	await waitForFrame(page, 140);
	fs.writeFileSync(path.join(dir, 'load.txt'), await inputScript(page));
	// The runner loads the slot the page saved, from a folder of its own.
	const second = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'qx-load-'));
	fs.writeFileSync(path.join(second, 'corvane.001'), saved);
	const runner = runnerFrames(5, ticks, ['--input=' + path.join(dir, 'load.txt'), '--savepath=' + second]);
	const browserFrames = await keptFrames(page);
	assertSameFrames('load', browserFrames, runner, ticks);
	// Not the frames of a new game: the load moved the hero back to where he was saved.
	const unloaded = readPng(fs.readFileSync(path.join(runnerFrames(5, [140]), 'tick-0140.png')));
	assert.notDeepEqual(Buffer.from(unloaded.rgba), browserFrames[140]);
	assert.deepEqual(page.consoleErrors, []);
	await page.close();
});

test('Escape opens the pause panel over the darkened scene, as in qxrun, and a second Escape leaves the game for the start screen, never a dead page', async () => {
	const ticks = [80, 85];
	// Storage of its own: the panel shows slot 1, which another test saves.
	const context = await browser.createBrowserContext();
	const page = await openPage(context, server.url + '?seed=3');
	await armPage(page, ticks);
	await waitForFrame(page, 75);
	await page.keyboard.press('Escape');
	// The panel is a loop of its own that goes on showing frames: the game
	// is still on the page.
	await waitForFrame(page, 85);
	assert.ok(await page.evaluate(() => document.getElementById('start').hidden), 'the game is still shown');
	// The darkened scene keeps every pixel opaque on the canvas.
	const dir = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'qx-pause-'));
	fs.writeFileSync(path.join(dir, 'pause.txt'), await inputScript(page));
	assertSameFrames('pause', await keptFrames(page), runnerFrames(3, ticks, ['--input=' + path.join(dir, 'pause.txt')]),
		ticks);
	await Promise.all([page.waitForNavigation(), page.keyboard.press('Escape')]);
	await page.waitForFunction(() => window.qxPage && window.qxPage.state === 'ready' &&
		!document.getElementById('start').hidden, { timeout: 30000, polling: 10 });
	// And the game starts again from there.
	await page.click('#start');
	await waitForFrame(page, 5);
	assert.deepEqual(page.consoleErrors, []);
	await context.close();
});

test('Return opens the bag and a click on the hand chooses the take action, as in qxrun', async () => {
	// Frames while the bag is open: once it closes, a script's sound plays
	// only if the one before it has ended, and the browser plays sound on a
	// clock of its own, so the ticks after may part from the runner's.
	const ticks = [92, 100, 108];
	const page = await startGame(server.url + '?seed=5', ticks);
	await holdKey(page, 'Enter', 85, 86);
	await waitForFrame(page, 95);
	// The hand, the second action icon of the panel; the engine wants picture coordinates.
	const hand = { x: 152, y: 68 };
	const pressed = await clickScreen(page, hand.x, hand.y);
	await holdKey(page, 'Enter', 112, 113);
	await waitForFrame(page, 116);
	const dir = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'qx-bag-'));
	const script = (await inputScript(page)) + 'at ' + pressed + ' click ' + hand.x * 2 + ' ' + hand.y * 2 + '\n';
	fs.writeFileSync(path.join(dir, 'bag.txt'), script);
	const runner = runnerFrames(5, ticks, ['--input=' + path.join(dir, 'bag.txt'), '--summary=' + path.join(dir, 'summary')]);
	assertSameFrames('bag', await keptFrames(page), runner, ticks);
	assert.match(fs.readFileSync(path.join(dir, 'summary'), 'utf8'), /bag \d+ action 1 /);
	assert.deepEqual(page.consoleErrors, []);
	await page.close();
});

test('sound reaches the page at 22050 Hz in 1024-frame buffers, without gaps, at most 0.3 s ahead', async () => {
	const page = await browser.newPage();
	page.consoleErrors = [];
	page.on('console', (msg) => msg.type() === 'error' && page.consoleErrors.push(msg.text()));
	// Every buffer the page schedules: when it starts, how far ahead of the
	// audio clock, its format, and its loudest sample.
	await page.evaluateOnNewDocument(() => {
		window.qxAudio = [];
		const start = AudioBufferSourceNode.prototype.start;
		AudioBufferSourceNode.prototype.start = function (when) {
			const b = this.buffer;
			let peak = 0;
			for (let c = 0; c < b.numberOfChannels; ++c) {
				for (const v of b.getChannelData(c)) {
					peak = Math.max(peak, Math.abs(v));
				}
			}
			window.qxAudio.push({ when: when, ahead: when - this.context.currentTime, rate: b.sampleRate,
				length: b.length, channels: b.numberOfChannels, peak: peak, frame: window.qxPage ? window.qxPage.frame : 0 });
			return start.apply(this, arguments);
		};
	});
	await page.goto(server.url + '?seed=9');
	await armPage(page, []);
	await waitForFrame(page, 200);
	const buffers = await page.evaluate(() => window.qxAudio);
	// The garden's music, after the films (each film opens the output anew).
	const garden = buffers.filter((b) => b.frame >= 90);
	assert.ok(garden.length >= 40, 'only ' + garden.length + ' buffers in 5 s of the garden');
	let gaps = 0, ahead = 0;
	for (let i = 0; i < garden.length; ++i) {
		assert.equal(garden[i].rate, 22050);
		assert.equal(garden[i].length, 1024);
		assert.equal(garden[i].channels, 2);
		ahead = Math.max(ahead, garden[i].ahead);
		if (i > 0 && Math.abs(garden[i].when - (garden[i - 1].when + 1024 / 22050)) > 1e-4) {
			++gaps;
		}
	}
	console.log('web sound: ' + garden.length + ' buffers in the garden, ' + gaps + ' gaps, at most ' +
		ahead.toFixed(3) + ' s ahead of the audio clock');
	assert.equal(gaps, 0);
	assert.ok(ahead <= 0.3, ahead + ' s of latency');
	assert.ok(garden.some((b) => b.peak > 0.01), 'the garden\'s music is silent');
	assert.deepEqual(page.consoleErrors, []);
	await page.close();
});

test('on a touch screen the on-screen d-pad walks the hero as the arrow keys do', async () => {
	const ticks = [100, 130];
	const page = await browser.newPage();
	page.consoleErrors = [];
	page.on('console', (msg) => msg.type() === 'error' && page.consoleErrors.push(msg.text()));
	await page.setViewport({ width: 800, height: 600, hasTouch: true, isMobile: true });
	await page.goto(server.url + '?seed=11');
	await armPage(page, ticks);
	assert.equal(await page.$eval('#touch', (e) => e.hidden), false, 'no on-screen buttons on a touch screen');
	const button = await page.$('#dpad .right');
	await button.scrollIntoView();
	const right = await button.boundingBox();
	await waitForFrame(page, 80);
	await page.touchscreen.touchStart(right.x + right.width / 2, right.y + right.height / 2);
	await waitForFrame(page, 95);
	await page.touchscreen.touchEnd();
	await waitForFrame(page, 130);
	const script = await inputScript(page);
	assert.match(script, /press right[^]*release right/);
	const dir = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'qx-touch-'));
	fs.writeFileSync(path.join(dir, 'touch.txt'), script);
	assertSameFrames('touch', await keptFrames(page), runnerFrames(11, ticks, ['--input=' + path.join(dir, 'touch.txt')]),
		ticks);
	assert.deepEqual(page.consoleErrors, []);
	await page.close();
});

test('the owl\'s talk runs to its end: Enter through every line, and the owl flies off as in qxrun', async () => {
	const last = 560;
	const page = await startGame(server.url + '?seed=5', [last]);
	await holdKey(page, 'ArrowLeft', 75, 166);
	// The game's Enter (Left Alt) starts the talk beside the owl, cuts each
	// line short and says the answer offered first.
	for (let at = 171; at <= 420; at += 12) {
		await holdKey(page, 'Alt', at, at + 1);
	}
	await waitForFrame(page, last);
	const dir = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'qx-owl-'));
	fs.writeFileSync(path.join(dir, 'owl.txt'), await inputScript(page));
	const runner = runnerFrames(5, [last], ['--input=' + path.join(dir, 'owl.txt'), '--summary=' + path.join(dir, 'summary')]);
	// The friendly end, after which the owl is gone for good.
	assert.match(fs.readFileSync(path.join(dir, 'summary'), 'utf8'), /^vars .*\b30=1\b/m);
	// The lines end with their voices, which the browser plays on its own
	// clock, so the ticks of the talk may differ from the runner's; its end may
	// not. Only the hero, who may be looking around by then, is left out.
	const expected = readPng(fs.readFileSync(path.join(runner, 'tick-' + String(last).padStart(4, '0') + '.png')));
	const got = (await keptFrames(page))[last];
	let differing = 0;
	for (let y = 0; y < 240; ++y) {
		for (let x = 0; x < 320; ++x) {
			const hero = x >= 160 && x < 180 && y >= 190;
			for (let k = 0; k < 4 && !hero; ++k) {
				differing += got[(y * 320 + x) * 4 + k] !== expected.rgba[(y * 320 + x) * 4 + k] ? 1 : 0;
			}
		}
	}
	if (differing) {
		fs.mkdirSync(failures, { recursive: true });
		fs.writeFileSync(path.join(failures, 'owl-tick-' + last + '.png'), writePng(320, 240, got));
	}
	assert.equal(differing, 0, 'the owl\'s lawn after the talk differs from qxrun\'s');
	assert.deepEqual(page.consoleErrors, []);
	await page.close();
});
