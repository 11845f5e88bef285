// The module's JavaScript interface: toSvg(bytes, options) -> {svg, warnings, status, width,
// height} and toPng(bytes, options) -> Promise of a PNG Blob drawn through the page's canvas.
(function () {
  var statusNames = ['ok', 'errors', 'not-emf', 'failed'];

  // Canvas measurement, in ems, for the renderer's layout of runs without spacing arrays.
  function canvasMeasure() {
    var canvas = null;
    if (typeof OffscreenCanvas !== 'undefined') canvas = new OffscreenCanvas(8, 8);
    else if (typeof document !== 'undefined') canvas = document.createElement('canvas');
    var ctx = canvas && canvas.getContext('2d');
    if (!ctx) return null;
    var px = 256;
    function setFont(family, bold, italic) {
      ctx.font = (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + px + 'px ' + family;
    }
    return {
      metrics: function (family, bold, italic) {
        setFont(family, bold, italic);
        var t = ctx.measureText('Hxg');
        if (!(t.fontBoundingBoxAscent > 0)) return null;
        var a = t.fontBoundingBoxAscent / px, d = t.fontBoundingBoxDescent / px;
        // Underline and strike-out where most faces put them: a tenth of the em below the
        // baseline and a quarter of it above, 1/14 em thick.
        return [a, d, 0.106, 0.073, 0.259, 0.05];
      },
      advances: function (family, bold, italic, codes) {
        setFont(family, bold, italic);
        var out = new Array(codes.length), text = '', before = 0;
        for (var i = 0; i < codes.length; i++) {
          text += String.fromCodePoint(codes[i]);
          var w = ctx.measureText(text).width;
          out[i] = (w - before) / px;
          before = w;
        }
        return out;
      },
    };
  }

  Module.emfMeasure = canvasMeasure();
  // zlib's deflate for the bitmaps' PNG files, when the build has it (see CMakeLists.txt).
  Module.emfDeflate = typeof emfilterDeflate === 'function' ? emfilterDeflate : null;

  function convert(bytes, options) {
    options = options || {};
    if (!(bytes instanceof Uint8Array)) bytes = new Uint8Array(bytes);
    var p = Module._malloc(bytes.length || 1);
    Module.HEAPU8.set(bytes, p);
    var r = Module._emfw_convert(p, bytes.length, options.width | 0, options.height | 0, +options.dpi || 0);
    Module._free(p);
    try {
      var status = Module._emfw_status(r);
      var svg = status <= 1 ? Module.UTF8ToString(Module._emfw_svg(r), Module._emfw_svg_size(r)) : '';
      var warnings = [];
      Module.UTF8ToString(Module._emfw_warnings(r)).split('\n').forEach(function (line) {
        if (!line) return;
        var tab = line.indexOf('\t');
        var offset = Number(line.slice(0, tab));
        warnings.push({ offset: offset < 0 ? null : offset, text: line.slice(tab + 1) });
      });
      if (status === 2) warnings.push({ offset: null, text: 'the bytes are not an EMF file' });
      if (status === 3) warnings.push({ offset: null, text: 'the module could not convert the file' });
      return { svg: svg, warnings: warnings, status: statusNames[status],
               width: Module._emfw_png_width(r), height: Module._emfw_png_height(r) };
    } finally {
      Module._emfw_free(r);
    }
  }

  Module.toSvg = convert;

  // The SVG drawn on a canvas of the PNG size (the native tool's rule: width and height, one
  // of them with the aspect ratio, dpi, else the long side 800), on opts.background if given.
  Module.toPng = function (bytes, options) {
    options = options || {};
    var r = convert(bytes, options);
    if (!r.svg) return Promise.reject(new Error(r.warnings.map(function (w) { return w.text; }).join('; ')));
    return Module.svgToPng(r.svg, r.width, r.height, options.background);
  };

  Module.svgToPng = function (svg, width, height, background) {
    return new Promise(function (resolve, reject) {
      var img = new Image();
      var url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
      img.onload = function () {
        var canvas = document.createElement('canvas');
        canvas.width = width, canvas.height = height;
        var ctx = canvas.getContext('2d');
        if (background !== null) {
          ctx.fillStyle = background || '#fff';
          ctx.fillRect(0, 0, width, height);
        }
        ctx.drawImage(img, 0, 0, width, height);
        URL.revokeObjectURL(url);
        canvas.toBlob(function (blob) { blob ? resolve(blob) : reject(new Error('the canvas gave no PNG')); }, 'image/png');
      };
      img.onerror = function () { URL.revokeObjectURL(url); reject(new Error('the SVG could not be drawn')); };
      img.src = url;
    });
  };
})();
