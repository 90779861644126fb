/* The floor of the batch benchmark: what every save of a converted image
 * must do, and nothing more. For each image it asks for its status once,
 * reads it whole, reads the records a conversion needs out of it (the setup
 * file's version mark and 64 wave names, the voice file's version mark, 32
 * names, every split entry and each split's timbre byte), and saves the
 * precomputed result image (the same group files a conversion gives) with
 * one safe save under the image's lock, as the program must take it against
 * its other runs: the image opened and locked; an unnamed file for the owner
 * alone beside it, written whole, flushed; the image read again through the
 * lock in pieces of 64 KiB and compared with what was loaded (a save never
 * goes over another program's change); the new file given the old file's
 * bits (its attributes asked), named through /proc, renamed over it, the
 * folder flushed.
 * Then one summary line on standard error. Built with plain -O2.
 *
 *   batch_floor LIST
 *
 * LIST has one disk a line: "IMAGE RESULT", the image to convert and the
 * file holding its precomputed result (read once while it stays the same).
 */
#define _GNU_SOURCE /* memmem */
#include <fcntl.h>
#include <libgen.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

enum { maxImage = 32 * 1024 * 1024 };

static unsigned word16(const unsigned char* p) { return (unsigned)p[0] | (unsigned)p[1] << 8; }
static uint32_t word32(const unsigned char* p) { return word16(p) | (uint32_t)word16(p + 2) << 16; }

/* The first byte of the root entry `name` (11 bytes, 8.3 padded), assuming
 * the file's clusters follow each other, as on a freshly written image; NULL
 * when it is not there. */
static const unsigned char* fileData(const unsigned char* image, size_t size, const char* name, uint32_t* length) {
    if (size < 512) return NULL;
    unsigned bytesPerSector = word16(image + 11), perCluster = image[13], reserved = word16(image + 14);
    unsigned fats = image[16], rootEntries = word16(image + 17), perFat = word16(image + 22);
    size_t root = (size_t)(reserved + fats * perFat) * bytesPerSector;
    size_t data = root + (size_t)rootEntries * 32;
    data = (data + bytesPerSector - 1) / bytesPerSector * bytesPerSector;
    for (unsigned e = 0; e < rootEntries && root + 32 * (e + 1) <= size; ++e) {
        const unsigned char* entry = image + root + 32 * e;
        if (entry[0] == 0) break;
        if (memcmp(entry, name, 11) != 0) continue;
        size_t at = data + (size_t)(word16(entry + 26) - 2) * perCluster * bytesPerSector;
        *length = word32(entry + 28);
        return at + *length <= size ? image + at : NULL;
    }
    return NULL;
}

static int readWhole(const char* path, unsigned char* buffer, size_t* size, int statToo) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return perror(path), -1;
    struct stat status;
    if (statToo && fstat(fd, &status) != 0) return perror(path), close(fd), -1;
    size_t got = 0;
    ssize_t n;
    while ((n = read(fd, buffer + got, maxImage - got)) > 0) got += (size_t)n;
    close(fd);
    *size = got;
    return n < 0 ? -1 : 0;
}

/* The records, folded into a sum so that none of the reads is left out. */
static unsigned recordSum(const unsigned char* image, size_t size, int* voices) {
    uint32_t setupLength = 0, voiceLength = 0;
    const unsigned char* setup = fileData(image, size, "SETUP   S01", &setupLength);
    const unsigned char* voice = fileData(image, size, "SETUP   V01", &voiceLength);
    unsigned sum = 0;
    if (setup == NULL || voice == NULL || setupLength < 1273 || voiceLength < 4688) return 0;
    sum += setup[8];
    for (int n = 0; n < 64; ++n)
        for (int i = 0; i < 8; ++i) sum += setup[249 + 16 * n + i];
    sum += voice[8];
    for (int v = 1; v <= 32; ++v) {
        const unsigned char* record = voice + 16 + 146 * (v - 1);
        int empty = 1;
        for (int i = 0; i < 10; ++i) {
            sum += record[134 + i];
            empty = empty && (record[134 + i] == ' ' || record[134 + i] == 0);
        }
        if (!empty && memmem(record + 134, 10, "init", 4) == NULL) ++*voices;
        for (int e = 0; e < 32 && record[4 * e + 1] != 255; ++e) {
            size_t timbre = 4688 + 56 * (size_t)record[4 * e];
            sum += record[4 * e] + record[4 * e + 1] + (timbre < voiceLength ? voice[timbre] : 0);
        }
    }
    return sum;
}

/* Whether the file read through `fd` in pieces of 64 KiB still holds the
 * `size` bytes `loaded`. */
static int stillLoaded(int fd, const unsigned char* loaded, size_t size) {
    static unsigned char piece[64 * 1024];
    size_t total = 0;
    ssize_t n;
    while ((n = pread(fd, piece, sizeof piece, (off_t)total)) > 0) {
        if ((size_t)n > size - total || memcmp(piece, loaded + total, (size_t)n) != 0) return 0;
        total += (size_t)n;
    }
    return n == 0 && total == size;
}

static int safeSave(const char* path, const unsigned char* bytes, size_t size, const unsigned char* loaded,
                    size_t loadedSize) {
    char temporary[4096 + 16], folderName[4096], handle[64];
    int lock = open(path, O_RDWR);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) return perror(path), -1;
    snprintf(temporary, sizeof temporary, "%s.floor-tmp", path);
    snprintf(folderName, sizeof folderName, "%s", path);
    const char* folderPath = dirname(folderName);
    int fd = open(folderPath, O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return perror(folderPath), close(lock), -1;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0) return perror(path), close(fd), close(lock), -1;
        done += (size_t)n;
    }
    struct stat old;
    snprintf(handle, sizeof handle, "/proc/self/fd/%d", fd);
    if (fsync(fd) != 0 || !stillLoaded(lock, loaded, loadedSize))
        return fprintf(stderr, "%s: changed since it was read\n", path), close(fd), close(lock), -1;
    if (lstat(path, &old) != 0 || llistxattr(path, NULL, 0) < 0 ||
        fchmod(fd, old.st_mode & 0777) != 0 || linkat(AT_FDCWD, handle, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) != 0 ||
        close(fd) != 0 || rename(temporary, path) != 0)
        return perror(path), close(lock), -1;
    int folder = open(folderPath, O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return close(lock);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: batch_floor LIST\n");
        return 2;
    }
    FILE* list = fopen(argv[1], "r");
    if (list == NULL) return perror(argv[1]), 1;
    unsigned char* image = malloc(maxImage);
    unsigned char* result = malloc(maxImage);
    if (image == NULL || result == NULL) return 1;
    char imageName[4096], resultName[4096], loaded[4096] = "";
    size_t imageSize = 0, resultSize = 0;
    int disks = 0, files = 0, problems = 0;
    unsigned sum = 0;
    while (fscanf(list, "%4095s %4095s", imageName, resultName) == 2) {
        ++disks;
        if (strcmp(resultName, loaded) != 0) {
            if (readWhole(resultName, result, &resultSize, 0) != 0) return 1;
            snprintf(loaded, sizeof loaded, "%s", resultName);
        }
        int voices = 0;
        if (readWhole(imageName, image, &imageSize, 1) != 0 || safeSave(imageName, result, resultSize, image, imageSize) != 0) {
            ++problems;
            continue;
        }
        sum += recordSum(image, imageSize, &voices);
        files += voices;
    }
    fclose(list);
    fprintf(stderr, "tx2velkara: %d group files written from %d disks; %d problems\n", files, disks, problems);
    return sum == 0 && disks > 0 ? 1 : problems != 0;
}
