/*
 * Counts the guest's executed instructions under qemu's user-mode emulator,
 * every thread, cut into intervals at marked functions, and writes each
 * interval with its instructions by function.
 *
 *   qemu-mipsel -plugin libqxcount.so,out=FILE,frame=SYM[,KIND=SYM...] PROGRAM
 *
 * frame=SYM     entering SYM (any thread) ends one interval and starts the
 *               next: a shown frame; the instructions of every thread are in it
 * shown=SYM     the return of a call of SYM ends the interval instead: a frame
 *               whose presentation is inside SYM (a test harness's screen)
 * callback=SYM  a call of SYM, from its entry to its return, on the thread that
 *               made it: an audio callback, written as a record of its own
 *               (still counted in its frame too)
 * skip=SYM      a call of SYM is left out of the frames (counted apart, as the
 *               frame's skipped instructions): work of a test harness that the
 *               device does not do
 * keep=SYM      a call of SYM inside a skipped one is counted after all
 * tick=SYM      entering SYM is counted in the interval: the game's own ticks,
 *               so that an interval holding two of them shows (a frame not
 *               flipped)
 * tag=SYM       entering SYM marks the current interval (a bit per tag, in
 *               the order given), so that the frames can be told apart
 *
 * A call returns when its thread next runs the instructions after the call
 * (the end of the block that called it: a MIPS call ends its block after
 * the delay slot); the plugin API of this qemu reads no registers, so the
 * return address is not taken from $ra.
 *
 * The marked symbols are looked up in the program itself; the instructions
 * are attributed to the functions of every file the guest has mapped (the
 * program's own symbol table, a library's dynamic one), found through the
 * emulator's /proc/self/maps, where the guest's mappings lie at a fixed
 * offset from its addresses.
 *
 * Output lines:
 *   T N TOTAL TAGS SKIPPED TICKS V:COUNT...   frame interval N, per thread (vCPU)
 *   C N KIND TOTAL              callback N of the KIND-th callback symbol
 *   F ID COUNT                  the record's instructions in function ID
 *   S ID MODULE NAME            at the end: what the function ids are
 *
 * Debian's qemu-user ships no plugin header; the few calls used are declared
 * here as qemu 7.2 defines them (plugin API version 1).
 */
#include <elf.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;

typedef struct {
	const char *target_name;
	struct {
		int min;
		int cur;
	} version;
	bool system_emulation;
	union {
		struct {
			int smp_vcpus;
			int max_vcpus;
		} system;
	};
} qemu_info_t;

struct qemu_plugin_tb;
struct qemu_plugin_insn;

enum qemu_plugin_cb_flags {
	QEMU_PLUGIN_CB_NO_REGS,
	QEMU_PLUGIN_CB_R_REGS,
	QEMU_PLUGIN_CB_RW_REGS,
};

typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
	enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
void *qemu_plugin_insn_haddr(const struct qemu_plugin_insn *insn);
const char *qemu_plugin_path_to_binary(void);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum {
	kMaxThreads = 64,
	kMaxFunctions = 1 << 16,
	kMaxModules = 64,
	kMaxMarks = 32,
	kMaxCalls = 16, /* calls in progress on one thread */
};

typedef struct {
	uint64_t value;
	uint64_t size;
	const char *name;
	int id;      /* global function id, 0 until first executed */
	int afterId; /* for code past its end, which no symbol names (a library's static functions) */
} Symbol;

typedef struct {
	char path[512];
	uint64_t start, end; /* guest addresses mapped from the file */
	uint64_t bias;       /* runtime address = bias + symbol value */
	Symbol *symbols;     /* sorted by value */
	int count;
	int unknownId;       /* for addresses no symbol covers */
	char *strings;
} Module;

typedef struct {
	const char *name;
	int module;
} FunctionName;

enum MarkKind { kFrame, kShown, kCallback, kSkip, kKeep, kTick, kTag, kKinds };

typedef struct {
	enum MarkKind kind;
	int index; /* among the marks of its kind */
	char name[256];
	uint64_t start; /* its address in the program, once resolved */
} Mark;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static FILE *out;
static Module modules[kMaxModules];
static int moduleCount;
static FunctionName functions[kMaxFunctions];
static int functionCount = 1; /* id 0: no mapped file */
static Mark marks[kMaxMarks];
static int markCount;
static bool marksResolved;
static int64_t guestBase;
static bool guestBaseKnown;
static char programPath[512];

/* Interval counts, added to by every thread. */
static uint64_t frameByFunction[kMaxFunctions];
static uint64_t frameByThread[kMaxThreads];
static uint64_t frameSkipped;
static uint64_t frameTicks;
static uint64_t frameTags;
static uint64_t frameNumber;
/* Callback counts: only the thread inside a callback adds to them. */
static uint64_t callbackByFunction[kMaxFunctions];
static int callbackThread = -1;
static int callbackKind;
static uint64_t callbackNumber;
static uint64_t callbackTotal;

/* What the plugin knows of a translated block. */
typedef struct {
	uint64_t vaddr, end; /* end: the address after its last instruction */
	uint32_t count;
	int function;
} Block;

typedef struct {
	uint64_t returnTo;
	const Mark *mark;
} Call;

/* Each thread's marked calls in progress, touched by that thread only. */
typedef struct {
	Call calls[kMaxCalls];
	int depth;
	bool skipping;
	uint64_t lastEnd; /* where the last block it ran ends */
} Thread;

static Thread threads[kMaxThreads];

static uint64_t readLe(const unsigned char *p, int n) {
	uint64_t v = 0;
	for (int i = n - 1; i >= 0; --i) {
		v = (v << 8) | p[i];
	}
	return v;
}

static int compareSymbols(const void *a, const void *b) {
	const Symbol *x = a, *y = b;
	return x->value < y->value ? -1 : x->value > y->value ? 1 : 0;
}

/* The functions of a 32-bit little-endian ELF file: its .symtab when it has
 * one, else its .dynsym; and the address of its first loadable segment. */
static bool loadSymbols(Module *m, uint64_t *firstLoad) {
	FILE *f = fopen(m->path, "rb");
	if (!f) {
		return false;
	}
	/* Files of any kind are mapped: only the header of one that is no ELF is read. */
	unsigned char header[EI_NIDENT];
	if (fread(header, 1, sizeof(header), f) != sizeof(header) || memcmp(header, ELFMAG, SELFMAG) != 0 ||
		header[EI_CLASS] != ELFCLASS32 || header[EI_DATA] != ELFDATA2LSB) {
		fclose(f);
		return false;
	}
	fseek(f, 0, SEEK_END);
	const long size = ftell(f);
	fseek(f, 0, SEEK_SET);
	unsigned char *file = size > 52 ? malloc(size) : 0;
	const bool ok = file && fread(file, 1, size, f) == (size_t)size;
	fclose(f);
	if (!ok) {
		free(file);
		return false;
	}
	const uint64_t phoff = readLe(file + 28, 4), shoff = readLe(file + 32, 4);
	const int phentsize = (int)readLe(file + 42, 2), phnum = (int)readLe(file + 44, 2);
	const int shentsize = (int)readLe(file + 46, 2), shnum = (int)readLe(file + 48, 2);
	*firstLoad = 0;
	for (int i = 0; i < phnum; ++i) {
		const unsigned char *ph = file + phoff + (uint64_t)i * phentsize;
		if (phoff + (uint64_t)(i + 1) * phentsize > (uint64_t)size) {
			break;
		}
		if (readLe(ph, 4) == PT_LOAD) {
			*firstLoad = readLe(ph + 8, 4) & ~(uint64_t)0xfff;
			break;
		}
	}
	const unsigned char *table = 0;
	for (int pass = 0; pass < 2 && !table; ++pass) {
		const uint32_t wanted = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
		for (int i = 0; i < shnum; ++i) {
			const unsigned char *sh = file + shoff + (uint64_t)i * shentsize;
			if (shoff + (uint64_t)(i + 1) * shentsize > (uint64_t)size || readLe(sh + 4, 4) != wanted) {
				continue;
			}
			const uint64_t link = readLe(sh + 24, 4);
			if (link >= (uint64_t)shnum || shoff + (link + 1) * shentsize > (uint64_t)size) {
				continue;
			}
			const unsigned char *strSh = file + shoff + link * shentsize;
			const uint64_t symOff = readLe(sh + 16, 4), symSize = readLe(sh + 20, 4);
			const uint64_t strOff = readLe(strSh + 16, 4), strSize = readLe(strSh + 20, 4);
			if (symOff + symSize > (uint64_t)size || strOff + strSize > (uint64_t)size || strSize == 0) {
				continue;
			}
			table = sh;
			const int n = (int)(symSize / 16);
			m->strings = malloc(strSize + 1);
			memcpy(m->strings, file + strOff, strSize);
			m->strings[strSize] = 0;
			m->symbols = calloc(n > 0 ? n : 1, sizeof(Symbol));
			for (int s = 0; s < n; ++s) {
				const unsigned char *sym = file + symOff + (uint64_t)s * 16;
				const uint64_t nameOff = readLe(sym, 4), value = readLe(sym + 4, 4), sz = readLe(sym + 8, 4);
				const int type = sym[12] & 0xf, shndx = (int)readLe(sym + 14, 2);
				if (type != STT_FUNC || shndx == SHN_UNDEF || value == 0 || nameOff >= strSize) {
					continue;
				}
				Symbol *o = &m->symbols[m->count++];
				o->value = value & ~(uint64_t)1;
				o->size = sz;
				o->name = m->strings + nameOff;
			}
			break;
		}
	}
	free(file);
	qsort(m->symbols, m->count, sizeof(Symbol), compareSymbols);
	return true;
}

static int newFunction(const char *name, int module) {
	if (functionCount >= kMaxFunctions) {
		return 0;
	}
	functions[functionCount].name = name;
	functions[functionCount].module = module;
	return functionCount++;
}

/* Reads the emulator's own memory map again: the guest's file mappings, each
 * file once, with the extent of all its mappings. */
static void readMaps(void) {
	FILE *f = fopen("/proc/self/maps", "r");
	if (!f) {
		return;
	}
	char line[1024];
	while (fgets(line, sizeof(line), f)) {
		unsigned long long start, end, offset;
		char perms[8], path[512];
		path[0] = 0;
		if (sscanf(line, "%llx-%llx %7s %llx %*s %*s %511[^\n]", &start, &end, perms, &offset, path) < 4 ||
			path[0] != '/') {
			continue;
		}
		const int64_t gs = (int64_t)start - guestBase, ge = (int64_t)end - guestBase;
		if (gs < 0 || ge > ((int64_t)1 << 32)) {
			continue;
		}
		Module *m = 0;
		for (int i = 0; i < moduleCount; ++i) {
			if (strcmp(modules[i].path, path) == 0) {
				m = &modules[i];
			}
		}
		if (m) {
			if ((uint64_t)gs < m->start) {
				m->start = gs;
			}
			if ((uint64_t)ge > m->end) {
				m->end = ge;
			}
			continue;
		}
		if (moduleCount >= kMaxModules || offset != 0) {
			continue;
		}
		m = &modules[moduleCount];
		snprintf(m->path, sizeof(m->path), "%s", path);
		m->start = gs;
		m->end = ge;
		uint64_t firstLoad = 0;
		if (!loadSymbols(m, &firstLoad)) {
			m->path[0] = 0;
			continue;
		}
		m->bias = gs - firstLoad;
		m->unknownId = newFunction("?", moduleCount);
		++moduleCount;
	}
	fclose(f);
}

static Module *moduleAt(uint64_t addr) {
	for (int i = 0; i < moduleCount; ++i) {
		if (addr >= modules[i].start && addr < modules[i].end) {
			return &modules[i];
		}
	}
	return 0;
}

/* The last symbol at or below a runtime address, or -1. */
static int symbolAt(const Module *m, uint64_t addr) {
	const uint64_t value = addr - m->bias;
	int lo = 0, hi = m->count - 1, found = -1;
	while (lo <= hi) {
		const int mid = (lo + hi) / 2;
		if (m->symbols[mid].value <= value) {
			found = mid;
			lo = mid + 1;
		} else {
			hi = mid - 1;
		}
	}
	return found;
}

static int functionAt(uint64_t addr) {
	Module *m = moduleAt(addr);
	if (!m) {
		readMaps();
		m = moduleAt(addr);
		if (!m) {
			return 0;
		}
	}
	const int s = symbolAt(m, addr);
	if (s < 0) {
		return m->unknownId;
	}
	Symbol *sym = &m->symbols[s];
	if (sym->size && addr - m->bias >= sym->value + sym->size) {
		if (!sym->afterId) {
			const size_t size = strlen(sym->name) + 16;
			char *name = malloc(size);
			if (!name) {
				return m->unknownId;
			}
			snprintf(name, size, "[after %s]", sym->name);
			sym->afterId = newFunction(name, (int)(m - modules));
		}
		return sym->afterId;
	}
	if (!sym->id) {
		sym->id = newFunction(sym->name, (int)(m - modules));
	}
	return sym->id;
}

/* The marks are found in the program once its mappings are known. */
static void resolveMarks(void) {
	const Module *program = 0;
	for (int i = 0; i < moduleCount; ++i) {
		if (strcmp(modules[i].path, programPath) == 0) {
			program = &modules[i];
		}
	}
	if (!program) {
		return;
	}
	marksResolved = true;
	for (int i = 0; i < markCount; ++i) {
		Mark *mk = &marks[i];
		for (int s = 0; s < program->count; ++s) {
			const Symbol *sym = &program->symbols[s];
			if (strcmp(sym->name, mk->name) == 0) {
				mk->start = program->bias + sym->value;
			}
		}
		if (!mk->start) {
			/* Without a tag or a keep the figures are still whole, only told apart less. */
			const bool needed = mk->kind != kTag && mk->kind != kKeep && mk->kind != kTick;
			fprintf(stderr, "qxcount: %s: %s is not a function of %s\n", needed ? "error" : "warning", mk->name,
				programPath);
			if (needed) {
				exit(2);
			}
		}
	}
}

static void writeFunctions(uint64_t *byFunction) {
	for (int i = 0; i < functionCount; ++i) {
		const uint64_t n = __atomic_exchange_n(&byFunction[i], 0, __ATOMIC_RELAXED);
		if (n) {
			fprintf(out, "F %d %llu\n", i, (unsigned long long)n);
		}
	}
}

static void endFrame(void) {
	pthread_mutex_lock(&lock);
	uint64_t counts[kMaxThreads], total = 0;
	for (int i = 0; i < kMaxThreads; ++i) {
		counts[i] = __atomic_exchange_n(&frameByThread[i], 0, __ATOMIC_RELAXED);
		total += counts[i];
	}
	const uint64_t tags = __atomic_exchange_n(&frameTags, 0, __ATOMIC_RELAXED);
	const uint64_t skipped = __atomic_exchange_n(&frameSkipped, 0, __ATOMIC_RELAXED);
	const uint64_t ticks = __atomic_exchange_n(&frameTicks, 0, __ATOMIC_RELAXED);
	fprintf(out, "T %llu %llu %llu %llu %llu", (unsigned long long)frameNumber++, (unsigned long long)total,
		(unsigned long long)tags, (unsigned long long)skipped, (unsigned long long)ticks);
	for (int i = 0; i < kMaxThreads; ++i) {
		if (counts[i]) {
			fprintf(out, " %d:%llu", i, (unsigned long long)counts[i]);
		}
	}
	fputc('\n', out);
	writeFunctions(frameByFunction);
	fflush(out);
	pthread_mutex_unlock(&lock);
}

static void endCallback(void) {
	pthread_mutex_lock(&lock);
	fprintf(out, "C %llu %d %llu\n", (unsigned long long)callbackNumber++, callbackKind,
		(unsigned long long)callbackTotal);
	for (int i = 0; i < functionCount; ++i) {
		if (callbackByFunction[i]) {
			fprintf(out, "F %d %llu\n", i, (unsigned long long)callbackByFunction[i]);
			callbackByFunction[i] = 0;
		}
	}
	pthread_mutex_unlock(&lock);
}

/* Skipping follows the innermost skip or keep in progress. */
static void settleSkipping(Thread *t) {
	t->skipping = false;
	for (int i = t->depth - 1; i >= 0; --i) {
		if (t->calls[i].mark->kind == kSkip || t->calls[i].mark->kind == kKeep) {
			t->skipping = t->calls[i].mark->kind == kSkip;
			break;
		}
	}
}

static void onExec(unsigned int vcpu, void *udata) {
	const Block *b = udata;
	const int index = (int)(vcpu % kMaxThreads);
	Thread *t = &threads[index];
	while (t->depth > 0 && t->calls[t->depth - 1].returnTo == b->vaddr) {
		const enum MarkKind kind = t->calls[--t->depth].mark->kind;
		if (kind == kCallback) {
			endCallback();
			__atomic_store_n(&callbackThread, -1, __ATOMIC_RELAXED);
		} else if (kind == kShown) {
			endFrame();
		}
		settleSkipping(t);
	}
	if (t->skipping) {
		__atomic_fetch_add(&frameSkipped, b->count, __ATOMIC_RELAXED);
	} else {
		__atomic_fetch_add(&frameByThread[index], b->count, __ATOMIC_RELAXED);
		__atomic_fetch_add(&frameByFunction[b->function], b->count, __ATOMIC_RELAXED);
	}
	if (index == __atomic_load_n(&callbackThread, __ATOMIC_RELAXED)) {
		callbackTotal += b->count;
		callbackByFunction[b->function] += b->count;
	}
	t->lastEnd = b->end;
}

static void onMark(unsigned int vcpu, void *udata) {
	const Mark *mk = udata;
	const int index = (int)(vcpu % kMaxThreads);
	Thread *t = &threads[index];
	switch (mk->kind) {
	case kFrame:
		endFrame();
		return;
	case kTag:
		__atomic_fetch_or(&frameTags, (uint64_t)1 << mk->index, __ATOMIC_RELAXED);
		return;
	case kTick:
		__atomic_fetch_add(&frameTicks, 1, __ATOMIC_RELAXED);
		return;
	case kCallback:
		if (__atomic_load_n(&callbackThread, __ATOMIC_RELAXED) >= 0) {
			return;
		}
		callbackKind = mk->index;
		callbackTotal = 0;
		__atomic_store_n(&callbackThread, index, __ATOMIC_RELAXED);
		break;
	default:
		break;
	}
	if (t->depth == kMaxCalls) {
		fprintf(stderr, "qxcount: more than %d marked calls in progress\n", kMaxCalls);
		exit(2);
	}
	/* The block that called ends with the call and its delay slot. */
	t->calls[t->depth].returnTo = t->lastEnd;
	t->calls[t->depth].mark = mk;
	++t->depth;
	settleSkipping(t);
}

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
	(void)id;
	const size_t n = qemu_plugin_tb_n_insns(tb);
	const uint64_t vaddr = qemu_plugin_tb_vaddr(tb);
	if (n == 0) {
		return;
	}
	pthread_mutex_lock(&lock);
	if (!guestBaseKnown) {
		/* Known only once the program is loaded, not at install. */
		const char *program = qemu_plugin_path_to_binary();
		if (!program || !realpath(program, programPath)) {
			snprintf(programPath, sizeof(programPath), "%s", program ? program : "");
		}
		guestBase = (int64_t)(uintptr_t)qemu_plugin_insn_haddr(qemu_plugin_tb_get_insn(tb, 0)) - (int64_t)vaddr;
		guestBaseKnown = true;
	}
	const int function = functionAt(vaddr);
	if (!marksResolved) {
		resolveMarks();
	}
	pthread_mutex_unlock(&lock);
	/* A mark's own instructions belong to the interval it starts. */
	for (int i = 0; i < markCount; ++i) {
		if (marks[i].start == vaddr) {
			qemu_plugin_register_vcpu_tb_exec_cb(tb, onMark, QEMU_PLUGIN_CB_NO_REGS, &marks[i]);
		}
	}
	/* Blocks translated again are few: their records are kept for good. */
	Block *b = malloc(sizeof(Block));
	if (!b) {
		return;
	}
	b->vaddr = vaddr;
	b->end = vaddr + 4 * n; /* MIPS32: every instruction is 4 bytes */
	b->count = (uint32_t)n;
	b->function = function;
	qemu_plugin_register_vcpu_tb_exec_cb(tb, onExec, QEMU_PLUGIN_CB_NO_REGS, b);
}

static void onExit(qemu_plugin_id_t id, void *udata) {
	(void)id;
	(void)udata;
	endFrame();
	pthread_mutex_lock(&lock);
	for (int i = 1; i < functionCount; ++i) {
		const FunctionName *fn = &functions[i];
		const char *path = modules[fn->module].path;
		const char *base = strrchr(path, '/');
		fprintf(out, "S %d %s %s\n", i, base ? base + 1 : path, fn->name);
	}
	fclose(out);
	out = 0;
	pthread_mutex_unlock(&lock);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info,
	int argc, char **argv) {
	(void)info;
	const char *outPath = 0;
	int counts[kKinds] = { 0 };
	for (int i = 0; i < argc; ++i) {
		const char *eq = strchr(argv[i], '=');
		if (!eq) {
			fprintf(stderr, "qxcount: '%s' is not KEY=VALUE\n", argv[i]);
			return -1;
		}
		const size_t keyLen = eq - argv[i];
		if (keyLen == 3 && strncmp(argv[i], "out", 3) == 0) {
			outPath = eq + 1;
			continue;
		}
		enum MarkKind kind;
		if (keyLen == 5 && strncmp(argv[i], "frame", 5) == 0) {
			kind = kFrame;
		} else if (keyLen == 5 && strncmp(argv[i], "shown", 5) == 0) {
			kind = kShown;
		} else if (keyLen == 8 && strncmp(argv[i], "callback", 8) == 0) {
			kind = kCallback;
		} else if (keyLen == 4 && strncmp(argv[i], "skip", 4) == 0) {
			kind = kSkip;
		} else if (keyLen == 4 && strncmp(argv[i], "keep", 4) == 0) {
			kind = kKeep;
		} else if (keyLen == 4 && strncmp(argv[i], "tick", 4) == 0) {
			kind = kTick;
		} else if (keyLen == 3 && strncmp(argv[i], "tag", 3) == 0) {
			kind = kTag;
		} else {
			fprintf(stderr, "qxcount: unknown option '%s'\n", argv[i]);
			return -1;
		}
		if (markCount >= kMaxMarks) {
			fprintf(stderr, "qxcount: more than %d marks\n", kMaxMarks);
			return -1;
		}
		marks[markCount].kind = kind;
		marks[markCount].index = counts[kind]++;
		snprintf(marks[markCount].name, sizeof(marks[markCount].name), "%s", eq + 1);
		++markCount;
	}
	if (!outPath || !(out = fopen(outPath, "w"))) {
		fprintf(stderr, "qxcount: give out=FILE, a file that can be written\n");
		return -1;
	}
	functions[0].name = "[unmapped]";
	functions[0].module = -1;
	qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
	qemu_plugin_register_atexit_cb(id, onExit, 0);
	return 0;
}
