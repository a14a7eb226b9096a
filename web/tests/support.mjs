// What every browser test shares: a static server for a built page, and
// Debian's chromium started headless through puppeteer-core with the flags
// that keep it off the network (this machine has none, and chromium would
// wait on its connections) and with a profile of its own.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

const here = path.dirname(new URL(import.meta.url).pathname);
export const repo = path.resolve(here, '../..');
// The page under test: build-web unless QX_WEB_PAGE names another.
export const pageDir = path.resolve(process.env.QX_WEB_PAGE || path.join(repo, 'build-web'));

export function findChromium() {
	const given = process.env.QX_CHROMIUM;
	if (given) {
		return given;
	}
	for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
		for (const dir of (process.env.PATH || '').split(':')) {
			const candidate = path.join(dir, name);
			if (dir && fs.existsSync(candidate)) {
				return candidate;
			}
		}
	}
	throw new Error('no chromium on PATH: install Debian\'s chromium or set QX_CHROMIUM');
}

const TYPES = {
	'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
	'.data': 'application/octet-stream',
};

// Serves dir on a free loopback port; `served` counts the bytes of each file sent.
export function serve(dir) {
	const served = {};
	const server = http.createServer(function (req, res) {
		const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
		const file = path.join(dir, name);
		if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
			res.writeHead(404);
			res.end();
			return;
		}
		const body = fs.readFileSync(file);
		served[name] = (served[name] || 0) + body.length;
		res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
			'Content-Length': body.length, 'Cache-Control': 'no-store' });
		res.end(body);
	});
	return new Promise(function (resolve) {
		server.listen(0, '127.0.0.1', function () {
			resolve({ url: 'http://127.0.0.1:' + server.address().port + '/', served: served,
				close: () => new Promise((done) => server.close(done)) });
		});
	});
}

// A headless chromium with a fresh profile, which close() removes again.
export async function launch() {
	const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qx-chromium-'));
	const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
		'--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
		'--autoplay-policy=no-user-gesture-required', '--mute-audio'];
	// chromium refuses to run its sandbox as root; anyone else keeps it.
	if (process.getuid && process.getuid() === 0) {
		args.push('--no-sandbox');
	}
	const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: args,
		ignoreDefaultArgs: ['--headless=new'], protocolTimeout: 60000 });
	const close = browser.close.bind(browser);
	browser.close = async function () {
		await close();
		fs.rmSync(profile, { recursive: true, force: true });
	};
	return browser;
}

// A page of the browser whose console errors and page errors are collected.
export async function openPage(browser, url) {
	const page = await browser.newPage();
	page.consoleErrors = [];
	page.on('console', (msg) => {
		if (msg.type() === 'error') {
			page.consoleErrors.push(msg.text());
		}
	});
	page.on('pageerror', (err) => page.consoleErrors.push(String(err)));
	await page.setViewport({ width: 1024, height: 768 });
	await page.goto(url);
	return page;
}

// Waits until the game has shown frame n: the page resolves the wait when it
// shows that frame, so nothing polls while the game runs.
export async function waitForFrame(page, n, timeout = 60000) {
	let timer;
	const late = new Promise((resolve, reject) => {
		timer = setTimeout(() => reject(new Error('frame ' + n + ' was not shown within ' + timeout + ' ms')), timeout);
	});
	try {
		await Promise.race([page.evaluate((k) => window.qxPage.untilFrame(k), n), late]);
	} finally {
		clearTimeout(timer);
	}
}

// What a save slot's picture file holds but the time of the save (bytes 10
// to 17) and the checksum after everything (the last 4 bytes), which two runs
// a second apart cannot share; any other file as it is.
export function saveContent(name, bytes) {
	if (!name.endsWith('.pic')) {
		return bytes;
	}
	return Buffer.concat([bytes.subarray(0, 10), bytes.subarray(18, Math.max(18, bytes.length - 4))]);
}

// The native runner's screenshots of the same game, as RGBA arrays by tick.
export function runnerFrames(seed, ticks, extra = []) {
	const out = fs.mkdtempSync(path.join(os.tmpdir(), 'qx-runner-'));
	const qxrun = process.env.QX_QXRUN || path.join(repo, 'build/tools/runner/qxrun');
	const data = process.env.QX_GAME_DATA || path.join(repo, 'build/game/data');
	const music = process.env.QX_GAME_MUSIC || path.join(repo, 'build/game/music');
	execFileSync(qxrun, ['--datapath=' + data, '--musicpath=' + music, '--savepath=' + out, '--seed=' + seed,
		'--ticks=' + Math.max(...ticks), '--screenshots=' + ticks.join(','), '--screenshot-dir=' + out, ...extra],
	{ stdio: ['ignore', 'ignore', 'inherit'] });
	return out;
}
