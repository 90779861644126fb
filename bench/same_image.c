/* Whether floppy images hold the expected bytes, their FAT time stamps aside:
 * a group file written now is dated now, so the stamps of the root folder's
 * entries (created, last read, last written) are left out of the compare.
 * Prints the first image that differs; exits 1 then, 0 when all are the same.
 * Built with plain -O2.
 *
 *   same_image EXPECTED LIST
 *
 * LIST has one image a line.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { maxImage = 32 * 1024 * 1024 };

static size_t readWhole(const char* path, unsigned char* buffer) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return perror(path), 0;
    size_t got = fread(buffer, 1, maxImage, file);
    fclose(file);
    return got;
}

static unsigned word16(const unsigned char* p) { return (unsigned)p[0] | (unsigned)p[1] << 8; }

/* Zeroes the stamps of every root folder entry. */
static void maskStamps(unsigned char* image, size_t size) {
    if (size < 512) return;
    size_t root = (size_t)(word16(image + 14) + image[16] * word16(image + 22)) * word16(image + 11);
    for (unsigned e = 0; e < word16(image + 17) && root + 32 * (e + 1) <= size; ++e) {
        unsigned char* entry = image + root + 32 * e;
        memset(entry + 13, 0, 7);  /* creation time and date, last read */
        memset(entry + 22, 0, 4);  /* last written */
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: same_image EXPECTED LIST\n");
        return 2;
    }
    unsigned char* expected = malloc(maxImage);
    unsigned char* image = malloc(maxImage);
    if (expected == NULL || image == NULL) return 2;
    size_t expectedSize = readWhole(argv[1], expected);
    if (expectedSize == 0) return 2;
    maskStamps(expected, expectedSize);
    FILE* list = fopen(argv[2], "r");
    if (list == NULL) return perror(argv[2]), 2;
    char name[4096];
    while (fscanf(list, "%4095s", name) == 1) {
        size_t size = readWhole(name, image);
        maskStamps(image, size);
        if (size != expectedSize || memcmp(image, expected, size) != 0) {
            printf("%s\n", name);
            return 1;
        }
    }
    return 0;
}
