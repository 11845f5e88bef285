/* Converts an EMF file to SVG and PNG through the installed libemfrender and checks what
 * comes back. usage: render IN.emf OUTDIR */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <emfrender.h>

/* Returns a malloc'd buffer that the caller frees, or NULL when the file cannot be opened or
   memory runs out. An empty file gives a buffer with size 0. */
static unsigned char* read_all(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    size_t cap = 1 << 16, n = 0;
    unsigned char* data = malloc(cap);
    size_t got;
    while (data && (got = fread(data + n, 1, cap - n, f)) > 0) {
        n += got;
        /* Growing as soon as the buffer is full keeps cap - n above zero; a request for 0 bytes
           would return 0 and pass for the end of the file. A file of 65536 bytes doubles cap to
           131072 before the read that finds the end. */
        if (n == cap) {
            unsigned char* more = realloc(data, cap *= 2);
            /* A failed realloc leaves the old block allocated; the null data then ends the loop. */
            if (!more) free(data);
            data = more;
        }
    }
    fclose(f);
    *size = n;
    return data;
}

static int convert(const unsigned char* emf, size_t size, int format, const char* out_path, const char* magic) {
    struct emfrender_options options = EMFRENDER_OPTIONS_INIT;
    options.width = 200;
    emfrender_result* result = NULL;
    int rc = emfrender_render(emf, size, format, &options, &result);
    size_t n = 0;
    const uint8_t* data = emfrender_result_data(result, &n);
    /* The length test comes before memcmp, so short output is never compared past its end: "<?xml"
       needs at least 6 bytes. */
    int ok = (rc == EMFRENDER_OK || rc == EMFRENDER_ERRORS) && n > strlen(magic) && !memcmp(data, magic, strlen(magic));
    if (!ok) {
        fprintf(stderr, "render: format %d failed (%d): %s\n", format, rc, emfrender_result_message(result));
    } else {
        FILE* f = fopen(out_path, "wb");
        ok = f && fwrite(data, 1, n, f) == n;
        /* Buffered bytes may reach the disk only in fclose, so its failure counts as a failed
           write. */
        if (f && fclose(f) != 0) ok = 0;
        for (size_t i = 0; i < emfrender_result_warning_count(result); ++i)
            printf("render: warning: %s\n", emfrender_result_warning(result, i, NULL));
    }
    emfrender_result_free(result);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: render IN.emf OUTDIR\n");
        return 2;
    }
    if (emfrender_version() / 10000 != EMFRENDER_VERSION_MAJOR) {
        fprintf(stderr, "render: library %s, header %s\n", emfrender_version_string(), EMFRENDER_VERSION_STRING);
        return 1;
    }
    size_t size = 0;
    unsigned char* emf = read_all(argv[1], &size);
    if (!emf) {
        fprintf(stderr, "render: cannot read %s\n", argv[1]);
        return 1;
    }
    char svg[4096], png[4096];
    snprintf(svg, sizeof svg, "%s/out.svg", argv[2]);
    snprintf(png, sizeof png, "%s/out.png", argv[2]);
    /* A failed SVG conversion skips the PNG one. */
    int ok = convert(emf, size, EMFRENDER_SVG, svg, "<?xml") && convert(emf, size, EMFRENDER_PNG, png, "\x89PNG");
    free(emf);
    emfrender_release();
    if (ok) printf("render: libemfrender %s wrote %s and %s\n", emfrender_version_string(), svg, png);
    return ok ? 0 : 1;
}
