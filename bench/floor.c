/* The floors of the benchmark: the least a program can do for the benchmark
 * session. The honest one reads each input file once, whole (open, status,
 * one read of its size, close) where the session first opens it; the replay
 * floors instead replay positioned reads: the session's own (as its trace
 * shows them), or the one-byte record reads the session made before it read
 * its files in pieces (RECORDS, kept in bench/record_reads). Each reads the folder and asks for
 * the free space once per listing, writes each group file with the safe
 * replace (a new unnamed file for the owner alone, 512-byte blocks, flush,
 * the old file's attributes asked and its bits given, a name through /proc,
 * rename, flush the folder) and writes the session's transcript to standard
 * output.
 *
 *   floor -c OPS TRANSCRIPT GROUPS SCRIPT   turns the steps in OPS (text, from
 *       the session's system-call trace), the transcript and the group files
 *       in the folder GROUPS into the script SCRIPT, once, untimed;
 *   floor -w OPS TRANSCRIPT GROUPS SCRIPT   the same, each input file read once, whole;
 *   floor -r RECORDS OPS TRANSCRIPT GROUPS SCRIPT   the same, the reads of the
 *       n-th opening taken from the n-th opening of RECORDS ("o NAME",
 *       "r OFFSET LENGTH COUNT": COUNT records of LENGTH bytes from OFFSET on, "c");
 *   floor SCRIPT                            runs the script in the current folder.
 *
 * OPS has one step a line: "o SLOT NAME" (open a file for reading),
 * "r SLOT OFFSET LENGTH" (one positioned read), "c SLOT" (close), "l" (one
 * listing), "t LENGTH" (the next LENGTH bytes of the transcript), "g NAME"
 * (write the group file NAME). Built with plain -O2.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

enum { opOpen = 1, opRead, opClose, opList, opTranscript, opGroup, opWhole };

/* One step of the script; `a`, `b`, `c` as the kind needs them. */
struct Op {
    uint32_t kind;
    uint32_t slot;
    uint64_t a;
    uint64_t b;
    uint64_t c;
};

struct Header {
    char magic[8];
    uint64_t opCount;
    uint64_t payloadSize;
};

static const char magic[8] = "TXFLOOR1";
enum { slots = 1024, blockSize = 512, longestRecord = 32767, pieceLimit = 65536 };

static void fail(const char* what) {
    perror(what);
    exit(1);
}

static void writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t went = write(fd, bytes, count);
        if (went <= 0) fail("write");
        bytes += went;
        count -= (size_t)went;
    }
}

/* ---- compiling the script (not timed) ---- */

struct Buffer {
    char* data;
    size_t size;
    size_t room;
};

static void append(struct Buffer* buffer, const void* bytes, size_t count) {
    if (buffer->size + count > buffer->room) {
        buffer->room = (buffer->size + count) * 2;
        buffer->data = realloc(buffer->data, buffer->room);
        if (buffer->data == NULL) fail("realloc");
    }
    memcpy(buffer->data + buffer->size, bytes, count);
    buffer->size += count;
}

static struct Buffer readWhole(const char* path) {
    struct Buffer buffer = {0};
    FILE* file = fopen(path, "rb");
    if (file == NULL) fail(path);
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) append(&buffer, chunk, got);
    fclose(file);
    return buffer;
}

/* The reads of the next opening in RECORDS, appended as steps on `slot`. */
static uint64_t appendRecordReads(FILE* records, const char* name, uint32_t slot, struct Buffer* steps) {
    char line[4096];
    char opened[4000];
    uint64_t count = 0;
    if (fgets(line, sizeof line, records) == NULL || sscanf(line, "o %3999s", opened) != 1 || strcmp(opened, name) != 0)
        fprintf(stderr, "floor: the record reads do not open %s next\n", name), exit(1);
    while (fgets(line, sizeof line, records) != NULL && line[0] != 'c') {
        unsigned long long offset = 0, length = 0, times = 0;
        if (sscanf(line, "r %llu %llu %llu", &offset, &length, &times) != 3 || length > longestRecord)
            fprintf(stderr, "floor: bad record read: %s", line), exit(1);
        for (unsigned long long i = 0; i < times; ++i, ++count) {
            struct Op op = {opRead, slot, offset + i * length, length, 0};
            append(steps, &op, sizeof op);
        }
    }
    return count;
}

static int compileScript(char mode, const char* recordsPath, const char* opsPath, const char* transcriptPath,
                         const char* groupFolder, const char* scriptPath) {
    FILE* ops = fopen(opsPath, "r");
    if (ops == NULL) fail(opsPath);
    FILE* records = NULL;
    if (mode == 'r' && (records = fopen(recordsPath, "r")) == NULL) fail(recordsPath);
    struct Buffer wholeNames = {0};  /* the files read whole already, each name ended by a zero byte */
    struct Buffer transcript = readWhole(transcriptPath);
    size_t transcriptUsed = 0;
    struct Buffer steps = {0};
    struct Buffer payload = {0};
    char line[4096];
    uint64_t count = 0;
    while (fgets(line, sizeof line, ops) != NULL) {
        struct Op op = {0};
        char name[4000];
        unsigned slot = 0;
        unsigned long long offset = 0, length = 0;
        if (sscanf(line, "o %u %3999s", &slot, name) == 2) {
            if (mode == 'w') {
                int seen = 0;
                for (size_t at = 0; at < wholeNames.size; at += strlen(wholeNames.data + at) + 1)
                    if (strcmp(wholeNames.data + at, name) == 0) seen = 1;
                if (seen) continue;
                append(&wholeNames, name, strlen(name) + 1);
                op = (struct Op){opWhole, 0, payload.size, 0, 0};
            } else {
                op = (struct Op){opOpen, slot, payload.size, 0, 0};
            }
            append(&payload, name, strlen(name) + 1);
            if (mode == 'r') {
                if (slot >= slots) fprintf(stderr, "floor: slot %u\n", slot), exit(1);
                append(&steps, &op, sizeof op);
                count += 1 + appendRecordReads(records, name, slot, &steps);
                continue;
            }
        } else if (sscanf(line, "r %u %llu %llu", &slot, &offset, &length) == 3) {
            if (mode != 'c') continue;
            if (length > pieceLimit) fprintf(stderr, "floor: a read of %llu bytes\n", length), exit(1);
            op = (struct Op){opRead, slot, offset, length, 0};
        } else if (sscanf(line, "c %u", &slot) == 1) {
            if (mode == 'w') continue;
            op = (struct Op){opClose, slot, 0, 0, 0};
        } else if (line[0] == 'l') {
            op.kind = opList;
        } else if (sscanf(line, "t %llu", &length) == 1) {
            if (transcriptUsed + length > transcript.size) fprintf(stderr, "floor: transcript too short\n"), exit(1);
            op = (struct Op){opTranscript, 0, payload.size, length, 0};
            append(&payload, transcript.data + transcriptUsed, length);
            transcriptUsed += length;
        } else if (sscanf(line, "g %3999s", name) == 1) {
            char path[8192];
            snprintf(path, sizeof path, "%s/%s", groupFolder, name);
            struct Buffer group = readWhole(path);
            op = (struct Op){opGroup, 0, payload.size, 0, group.size};
            append(&payload, name, strlen(name) + 1);
            op.b = payload.size;
            append(&payload, group.data, group.size);
            free(group.data);
        } else {
            fprintf(stderr, "floor: unknown step: %s", line);
            return 1;
        }
        if (op.kind != opList && op.slot >= slots) fprintf(stderr, "floor: slot %u\n", op.slot), exit(1);
        append(&steps, &op, sizeof op);
        ++count;
    }
    fclose(ops);
    if (records != NULL) fclose(records);
    free(wholeNames.data);
    /* Whatever the trace did not write out (the program's last output) goes
     * out at the end, so that the transcript is whole. */
    if (transcriptUsed < transcript.size) {
        struct Op op = {opTranscript, 0, payload.size, transcript.size - transcriptUsed, 0};
        append(&payload, transcript.data + transcriptUsed, transcript.size - transcriptUsed);
        append(&steps, &op, sizeof op);
        ++count;
    }
    struct Header header;
    memcpy(header.magic, magic, sizeof magic);
    header.opCount = count;
    header.payloadSize = payload.size;
    FILE* script = fopen(scriptPath, "wb");
    if (script == NULL) fail(scriptPath);
    fwrite(&header, sizeof header, 1, script);
    fwrite(steps.data, 1, steps.size, script);
    fwrite(payload.data, 1, payload.size, script);
    if (fclose(script) != 0) fail(scriptPath);
    return 0;
}

/* ---- running the script (timed) ---- */

static void listFolder(void) {
    DIR* folder = opendir(".");
    if (folder == NULL) fail("opendir");
    unsigned long seen = 0;
    while (readdir(folder) != NULL) ++seen;
    closedir(folder);
    struct statvfs info;
    if (statvfs(".", &info) != 0) fail("statvfs");
    if (seen == 0) fail("empty folder");
}

/* One input file read once: opened, its size asked, read in one piece, closed. */
static void readWholeOnce(const char* name) {
    static char* bytes = NULL;
    static size_t room = 0;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(name);
    struct stat info;
    if (fstat(fd, &info) != 0) fail("fstat");
    size_t size = (size_t)info.st_size;
    if (size > room && (bytes = realloc(bytes, room = size)) == NULL) fail("realloc");
    for (size_t got = 0; got < size;) {
        ssize_t arrived = read(fd, bytes + got, size - got);
        if (arrived < 0) fail("read");
        if (arrived == 0) break;
        got += (size_t)arrived;
    }
    close(fd);
}

static mode_t newFileMode;  /* what a new file gets: 0666 less the umask */

static void writeGroup(int folder, const char* name, const char* bytes, size_t size) {
    int fd = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) fail("unnamed file");
    for (size_t done = 0; done < size; done += blockSize)
        writeAll(fd, bytes + done, size - done < blockSize ? size - done : blockSize);
    if (fsync(fd) != 0) fail("fsync");
    /* A first conversion makes the file new; a repeat keeps the old one's bits. */
    struct stat old;
    mode_t bits = newFileMode;
    if (lstat(name, &old) == 0) {
        if (llistxattr(name, NULL, 0) < 0) fail("llistxattr");
        bits = old.st_mode & 0777;
    }
    if (fchmod(fd, bits) != 0) fail("fchmod");
    char handle[64];
    char temporary[4096];
    snprintf(handle, sizeof handle, "/proc/self/fd/%d", fd);
    snprintf(temporary, sizeof temporary, ".%s.new", name);
    if (linkat(AT_FDCWD, handle, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) != 0) fail(temporary);
    if (close(fd) != 0) fail("close");
    if (rename(temporary, name) != 0) fail("rename");
    if (fsync(folder) != 0) fail("fsync folder");
}

static int runScript(const char* scriptPath) {
    int fd = open(scriptPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(scriptPath);
    struct stat info;
    if (fstat(fd, &info) != 0) fail("fstat");
    char* script = malloc((size_t)info.st_size);
    if (script == NULL) fail("malloc");
    for (off_t done = 0; done < info.st_size;) {
        ssize_t got = read(fd, script + done, (size_t)(info.st_size - done));
        if (got <= 0) fail("read script");
        done += got;
    }
    close(fd);
    const struct Header* header = (const struct Header*)script;
    if (memcmp(header->magic, magic, sizeof magic) != 0) fprintf(stderr, "floor: not a script\n"), exit(1);
    const struct Op* ops = (const struct Op*)(script + sizeof *header);
    const char* payload = (const char*)(ops + header->opCount);

    const mode_t mask = umask(0);
    umask(mask);
    newFileMode = 0666 & ~mask;
    static int handles[slots];
    static char record[pieceLimit];
    int folder = -1;
    for (uint64_t i = 0; i < header->opCount; ++i) {
        const struct Op* op = &ops[i];
        switch (op->kind) {
            case opOpen:
                handles[op->slot] = open(payload + op->a, O_RDONLY | O_CLOEXEC);
                if (handles[op->slot] < 0) fail(payload + op->a);
                break;
            case opRead: {
                size_t got = 0;
                while (got < op->b) {
                    ssize_t arrived = pread(handles[op->slot], record + got, op->b - got, (off_t)(op->a + got));
                    if (arrived < 0) fail("pread");
                    if (arrived == 0) break;
                    got += (size_t)arrived;
                }
                memset(record + got, 0, op->b - got);
                break;
            }
            case opWhole: readWholeOnce(payload + op->a); break;
            case opClose: close(handles[op->slot]); break;
            case opList: listFolder(); break;
            case opTranscript: writeAll(1, payload + op->a, op->b); break;
            case opGroup:
                if (folder < 0 && (folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) fail("open folder");
                writeGroup(folder, payload + op->a, payload + op->b, op->c);
                break;
            default: fprintf(stderr, "floor: bad step\n"); return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 6 && (strcmp(argv[1], "-c") == 0 || strcmp(argv[1], "-w") == 0))
        return compileScript(argv[1][1], NULL, argv[2], argv[3], argv[4], argv[5]);
    if (argc == 7 && strcmp(argv[1], "-r") == 0) return compileScript('r', argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (argc == 2) return runScript(argv[1]);
    fprintf(stderr, "usage: floor -c|-w OPS TRANSCRIPT GROUPS SCRIPT | floor -r RECORDS OPS TRANSCRIPT GROUPS SCRIPT | floor SCRIPT\n");
    return 2;
}
