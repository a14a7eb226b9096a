// The engine compiled to wasm computes what the desktop's does: qxrun built
// for node (the web build's compiler and libraries, without ASYNCIFY) plays
// a long monkey run to the same summary, the same messages and the same save
// slot, byte for byte, as the native qxrun.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { repo, saveContent } from './support.mjs';

const data = process.env.QX_GAME_DATA || path.join(repo, 'build/game/data');
const music = process.env.QX_GAME_MUSIC || path.join(repo, 'build/game/music');

// Standard output and error of one run, with its save folder named SAVES.
function play(command, args, saves) {
	const all = [...args, '--datapath=' + data, '--musicpath=' + music, '--savepath=' + saves, '--monkey=3', '--ticks=30000'];
	const out = path.join(saves, '..', path.basename(saves) + '.out');
	const err = path.join(saves, '..', path.basename(saves) + '.err');
	execFileSync(command, all, { stdio: ['ignore', fs.openSync(out, 'w'), fs.openSync(err, 'w')] });
	const named = (file) => fs.readFileSync(file, 'utf8').split(saves).join('SAVES');
	return { out: named(out), err: named(err) };
}

test('qxrun built for node plays a long monkey run as the native qxrun does', () => {
	const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qx-node-runner-'));
	const wasmSaves = path.join(dir, 'wasm'), nativeSaves = path.join(dir, 'native');
	fs.mkdirSync(wasmSaves);
	fs.mkdirSync(nativeSaves);
	const wasm = play(process.execPath, ['--no-experimental-fetch', path.join(repo, 'build-web/cmake/node/qxrun.js')],
		wasmSaves);
	const native = play(process.env.QX_QXRUN || path.join(repo, 'build/tools/runner/qxrun'), [], nativeSaves);
	assert.match(native.out, /^tick 30000$/m);
	assert.match(native.out, /Saved state to slot/, 'the monkey saved nothing');
	assert.equal(wasm.out, native.out);
	assert.equal(wasm.err, native.err);
	const slots = fs.readdirSync(nativeSaves).sort();
	assert.deepEqual(fs.readdirSync(wasmSaves).sort(), slots);
	for (const slot of slots) {
		assert.ok(saveContent(slot, fs.readFileSync(path.join(wasmSaves, slot)))
			.equals(saveContent(slot, fs.readFileSync(path.join(nativeSaves, slot)))), slot);
	}
	fs.rmSync(dir, { recursive: true, force: true });
});
