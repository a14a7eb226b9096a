// The page around the engine: loads the game's package with a progress bar,
// mounts the save slots on IndexedDB, starts the game on a click or a key
// (browsers start sound only after one), scales the screen by whole pixels,
// and goes back to the start screen when the game ends.
//
// The package "game.data" holds every file of the game: "QXPK", a count
// (32-bit little-endian), then for each file its name's length (16-bit), the
// name ("data/..." or "music/...") and its size (32-bit), then the files'
// bytes in the same order.
(function () {
	'use strict';
	const SCREEN_W = 320, SCREEN_H = 240;
	const SAVE_DIR = '/saves';
	const params = new URLSearchParams(location.search);
	const canvas = document.getElementById('screen');
	const stage = document.getElementById('stage');
	const frame = document.getElementById('frame');
	const start = document.getElementById('start');
	const statusLine = document.getElementById('status');
	const bar = document.getElementById('progress-bar');

	// What a test or the page itself can read: frames shown so far (numbered
	// as qxrun numbers its ticks), frames kept on request (their RGBA pixels,
	// by number), saves synced to IndexedDB, and the state of the page:
	// loading, ready, playing, ended or failed.
	const page = {
		state: 'loading',
		frame: 0,
		keep: new Set(),
		kept: {},
		errors: [],
		savesSynced: 0,
		downloadBytes: 0,
		// From the page's start to its start screen's readiness, and from the
		// click to the first frame shown.
		readyMs: -1,
		firstFrameMs: -1,
		// Promises waiting for a frame: { frame, resolve }, resolved once it is shown.
		waiters: [],
		untilFrame: function (n) {
			return new Promise(function (resolve) {
				if (page.frame >= n) {
					resolve();
				} else {
					page.waiters.push({ frame: n, resolve: resolve });
				}
			});
		},
	};
	window.qxPage = page;
	let startedAt = 0;

	function setStatus(text) {
		statusLine.textContent = text;
	}

	function fail(text) {
		page.state = 'failed';
		page.errors.push(text);
		setStatus(text);
		console.error(text);
	}

	function fit() {
		const box = document.fullscreenElement === frame ? { w: window.innerWidth, h: window.innerHeight }
			: { w: window.innerWidth - (window.innerWidth > 900 ? 360 : 16), h: window.innerHeight - 16 };
		const scale = Math.max(1, Math.floor(Math.min(box.w / SCREEN_W, box.h / SCREEN_H)));
		// On the stage, not the canvas: emscripten's SDL resets the canvas's own size.
		stage.style.width = SCREEN_W * scale + 'px';
		stage.style.height = SCREEN_H * scale + 'px';
		page.scale = scale;
	}
	window.addEventListener('resize', fit);
	document.addEventListener('fullscreenchange', fit);
	fit();
	document.getElementById('fullscreen').addEventListener('click', function () {
		if (document.fullscreenElement) {
			document.exitFullscreen();
		} else if (frame.requestFullscreen) {
			frame.requestFullscreen();
		}
	});

	// A held key repeats its keydown in a browser; the handheld's buttons do
	// not, and a repeated save or bag key would act again.
	window.addEventListener('keydown', function (e) {
		if (e.repeat) {
			e.preventDefault();
			e.stopImmediatePropagation();
		}
	}, true);
	// The keys the game reads would otherwise scroll the page or move the focus.
	const GAME_KEYS = new Set([8, 9, 13, 16, 17, 18, 27, 32, 37, 38, 39, 40]);
	document.addEventListener('keydown', function (e) {
		if (page.state === 'playing' && GAME_KEYS.has(e.keyCode)) {
			e.preventDefault();
		}
	});

	function sendKey(type, keyCode) {
		const e = new KeyboardEvent(type, { bubbles: true, cancelable: true });
		Object.defineProperty(e, 'keyCode', { get: () => keyCode });
		Object.defineProperty(e, 'which', { get: () => keyCode });
		document.dispatchEvent(e);
	}
	if (window.matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window) {
		document.getElementById('touch').hidden = false;
	}
	document.querySelectorAll('#touch button').forEach(function (button) {
		const code = Number(button.dataset.key);
		button.addEventListener('pointerdown', function (e) {
			e.preventDefault();
			button.setPointerCapture(e.pointerId);
			sendKey('keydown', code);
		});
		const release = function (e) {
			e.preventDefault();
			sendKey('keyup', code);
		};
		button.addEventListener('pointerup', release);
		button.addEventListener('pointercancel', release);
	});

	function readPackage(buffer) {
		const view = new DataView(buffer);
		const bytes = new Uint8Array(buffer);
		if (buffer.byteLength < 8 || String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) !== 'QXPK') {
			throw new Error('game.data is not a game package');
		}
		const count = view.getUint32(4, true);
		const files = [];
		let at = 8;
		for (let i = 0; i < count; ++i) {
			const nameLength = view.getUint16(at, true);
			const name = new TextDecoder().decode(bytes.subarray(at + 2, at + 2 + nameLength));
			const size = view.getUint32(at + 2 + nameLength, true);
			files.push({ name: name, size: size });
			at += 6 + nameLength;
		}
		for (const file of files) {
			if (at + file.size > buffer.byteLength) {
				throw new Error('game.data is cut short at ' + file.name);
			}
			file.bytes = bytes.subarray(at, at + file.size);
			at += file.size;
		}
		return files;
	}

	function fetchPackage() {
		return new Promise(function (resolve, reject) {
			const xhr = new XMLHttpRequest();
			xhr.open('GET', 'game.data');
			xhr.responseType = 'arraybuffer';
			xhr.onprogress = function (e) {
				if (e.lengthComputable) {
					bar.style.width = (100 * e.loaded / e.total).toFixed(1) + '%';
				}
			};
			xhr.onload = function () {
				if (xhr.status === 200 && xhr.response) {
					bar.style.width = '100%';
					page.downloadBytes += xhr.response.byteLength;
					resolve(xhr.response);
				} else {
					reject(new Error('game.data: HTTP ' + xhr.status));
				}
			};
			xhr.onerror = function () {
				reject(new Error('game.data could not be loaded'));
			};
			xhr.send();
		});
	}

	function mkdirs(FS, path) {
		let dir = '';
		for (const part of path.split('/').slice(0, -1)) {
			dir += '/' + part;
			if (!FS.analyzePath(dir).exists) {
				FS.mkdir(dir);
			}
		}
	}

	// One sync at a time; a save during a sync is synced right after it.
	let syncing = false, syncAgain = false;
	function syncSaves() {
		if (syncing) {
			syncAgain = true;
			return;
		}
		syncing = true;
		Module.FS.syncfs(false, function (err) {
			syncing = false;
			if (err) {
				fail('The save could not be kept in this browser: ' + err);
			} else {
				++page.savesSynced;
			}
			if (syncAgain) {
				syncAgain = false;
				syncSaves();
			}
		});
	}

	const seed = params.get('seed');
	const args = [];
	if (seed !== null) {
		args.push('--seed=' + seed);
	}
	args.push('--datapath=/data', '--musicpath=/music', '--savepath=' + SAVE_DIR);

	let runtimeReady, packageReady;
	const runtime = new Promise(function (resolve) { runtimeReady = resolve; });

	window.Module = {
		canvas: canvas,
		arguments: args,
		print: function (text) { console.log(text); },
		printErr: function (text) { console.warn(text); },
		onAbort: function (what) { fail('The game stopped: ' + what); },
		onRuntimeInitialized: function () { runtimeReady(); },
		// The engine's own signals (the web back end and its entry point).
		qxFrameShown: function (n) {
			page.frame = n;
			if (page.firstFrameMs < 0) {
				page.firstFrameMs = performance.now() - startedAt;
			}
			if (page.keep.has(n)) {
				const ctx = canvas.getContext('2d');
				page.kept[n] = ctx.getImageData(0, 0, SCREEN_W, SCREEN_H).data;
			}
			page.waiters = page.waiters.filter(function (w) {
				if (w.frame <= n) {
					w.resolve();
				}
				return w.frame > n;
			});
		},
		qxGameEnded: function (status) {
			if (status !== 0) {
				// Starting again would meet the same fault: it stays on the screen.
				start.hidden = false;
				fail('The game stopped on a fault of its data (the console says which).');
				return;
			}
			page.state = 'ended';
			// A fresh page is the start screen again; the saves stay in IndexedDB.
			setTimeout(function () { location.reload(); }, 0);
		},
	};

	packageReady = fetchPackage();
	const engine = document.createElement('script');
	engine.src = 'qx.js';
	engine.onerror = function () { fail('qx.js could not be loaded'); };
	document.body.appendChild(engine);

	Promise.all([runtime, packageReady]).then(function (results) {
		const FS = Module.FS;
		for (const file of readPackage(results[1])) {
			mkdirs(FS, file.name);
			FS.writeFile('/' + file.name, file.bytes);
		}
		FS.mkdir(SAVE_DIR);
		FS.mount(Module.IDBFS, {}, SAVE_DIR);
		const rename = FS.rename;
		FS.rename = function (from, to) {
			rename.call(FS, from, to);
			if (String(to).startsWith(SAVE_DIR + '/')) {
				syncSaves();
			}
		};
		return new Promise(function (resolve, reject) {
			FS.syncfs(true, function (err) { err ? reject(new Error('saves: ' + err)) : resolve(); });
		});
	}).then(function () {
		page.state = 'ready';
		page.readyMs = performance.now();
		setStatus('Click or press a key to start');
		const begin = function (e) {
			if (page.state !== 'ready') {
				return;
			}
			if (e) {
				e.preventDefault();
			}
			document.removeEventListener('keydown', begin);
			page.state = 'playing';
			start.hidden = true;
			canvas.focus();
			startedAt = performance.now();
			Module.callMain(args);
		};
		start.addEventListener('click', begin);
		document.addEventListener('keydown', begin);
		if (params.has('autostart')) {
			begin();
		}
	}).catch(function (e) {
		fail(String(e && e.message || e));
	});
})();
