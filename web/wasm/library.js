// What the module asks of the page: text measured with a canvas. Without one (node, or a
// worker without OffscreenCanvas) both answer 0 and the renderer falls back on its defaults.
mergeInto(LibraryManager.library, {
  emfw_font_metrics: function (family, bold, italic, out) {
    var m = Module.emfMeasure && Module.emfMeasure.metrics(UTF8ToString(family), bold, italic);
    if (!m) return 0;
    for (var i = 0; i < 6; i++) HEAP32[(out >> 2) + i] = Math.round(m[i] * 2048);
    return 1;
  },
  emfw_deflate: function (data, size, level, windowBits, strategy, out) {
    HEAPU32[out >> 2] = 0;
    if (!Module.emfDeflate) return 0;
    var z = Module.emfDeflate(HEAPU8.subarray(data, data + size), level, windowBits, strategy);
    if (!z) return 0;
    var p = _malloc(z.length || 1);
    if (!p) return 0;
    HEAPU8.set(z, p);
    HEAPU32[out >> 2] = p;
    return z.length;
  },
  emfw_deflate__deps: ['malloc'],
  emfw_measure_run: function (family, bold, italic, chars, n, out) {
    if (!Module.emfMeasure) return 0;
    var text = [];
    for (var i = 0; i < n; i++) text.push(HEAPU32[(chars >> 2) + i]);
    var adv = Module.emfMeasure.advances(UTF8ToString(family), bold, italic, text);
    if (!adv) return 0;
    for (var j = 0; j < n; j++) HEAPF64[(out >> 3) + j] = adv[j] || 0;
    return 1;
  },
});
