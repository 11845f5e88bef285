#!/usr/bin/env python3
"""The browser build in a real browser: headless Chromium loads pages from a static server on
127.0.0.1, converts every corpus file through the WebAssembly module and compares each SVG
with the native tool's (byte for byte where no text is laid out, else the two documents as
this browser draws them, by the fidelity kit's agreement score), then
opens the viewer page with a damaged file and corpus files, reads what each card shows and
looks at a screenshot of it.

usage: browser_test.py --tool EMFILTER --maker MAKE_DAMAGED --corpus DIR --kit DIR --work DIR
Exits 77 (skipped) when emscripten or Chromium is not installed."""
import argparse, base64, re, http.server, io, json, os, shutil, signal, subprocess, sys, tempfile, threading, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIP = 77
MIN_AGREE = 0.99
# The generated picture of a triangle gradient: its shading is an image that the module draws
# itself, close to the native one, so it is compared by its pixels.
SHADED = 'fixture-shaded'



def chromium():
    for name in (os.environ.get('EMFILTER_CHROMIUM'), 'chromium-headless-shell', 'chromium'):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Reports:
    def __init__(self):
        self.items, self.cards, self.viewer, self.done = [], None, {}, threading.Event()


def serve(root, reports):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=root, **k)

        def log_message(self, *a):
            pass

        def do_POST(self):
            body = json.loads(self.rfile.read(int(self.headers['Content-Length'])))
            if body['kind'] == 'file':
                reports.items.append(body['item'])
            elif body['kind'] == 'viewer':
                reports.cards, reports.viewer = body['cards'], body
            elif body['kind'] == 'done':
                reports.done.set()
            self.send_response(204)
            self.end_headers()

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_browser(browser, url, work, done, screenshot=None, timeout=600, budget=60000):
    """Runs Chromium on url with a new profile until the page reports done and, with a
    screenshot asked for, Chromium has written it and left; returns whether the page reported."""
    profile = tempfile.mkdtemp(prefix='profile-', dir=work)
    argv = [browser, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--hide-scrollbars', '--user-data-dir=' + profile, '--window-size=1400,1000']
    if os.geteuid() == 0:
        argv.append('--no-sandbox')
    if screenshot:
        argv += ['--virtual-time-budget=%d' % budget, '--screenshot=' + screenshot]
    env = dict(os.environ, HOME=profile)
    p = subprocess.Popen(argv + [url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                         start_new_session=True)
    try:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if done.wait(0.2) and (not screenshot or p.poll() is not None):
                break
            if p.poll() is not None and not done.is_set():
                break
        return done.is_set()
    finally:
        if p.poll() is None:
            os.killpg(p.pid, signal.SIGTERM)
            p.wait()
        shutil.rmtree(profile, ignore_errors=True)


def png_array(data_url):
    from PIL import Image
    return Image.open(io.BytesIO(base64.b64decode(data_url.split(',', 1)[1])))


def warnings_comment(svg):
    m = re.search(r'<!-- warnings:.*?-->', svg, re.S)
    return m.group(0) if m else ''


def main():
    ap = argparse.ArgumentParser()
    for name in ('tool', 'maker', 'corpus', 'kit', 'work'):
        ap.add_argument('--' + name, required=True)
    a = ap.parse_args()
    browser = chromium()
    if not shutil.which('emcc'):
        print('skipped: emscripten is not installed (bash scripts/wasm.sh installs it)')
        return SKIP
    if not browser:
        print('skipped: no Chromium (scripts/setup.sh installs chromium-headless-shell)')
        return SKIP
    sys.path.insert(0, a.kit)
    import score  # the fidelity kit's agreement score
    from PIL import Image
    import numpy as np

    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    build = os.path.join(a.work, 'wasm')
    subprocess.run(['bash', os.path.join(ROOT, 'scripts', 'wasm.sh')], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, EMFILTER_WASM_BUILD_DIR=build))
    root = os.path.join(a.work, 'root')
    harness = os.path.join(root, 'harness')
    os.makedirs(os.path.join(harness, 'native'))
    os.makedirs(os.path.join(root, 'files'))
    shutil.copytree(os.path.join(build, 'site'), os.path.join(root, 'site'))
    shutil.copy(os.path.join(ROOT, 'tests', 'web', 'harness.html'), harness)
    # The corpus, and a square shaded by triangles (which the module draws without cairo).
    files = os.path.join(harness, 'corpus')
    os.makedirs(files)
    names = sorted(f[:-4] for f in os.listdir(a.corpus) if f.endswith('.emf'))
    for n in names:
        os.symlink(os.path.abspath(os.path.join(a.corpus, n + '.emf')), os.path.join(files, n + '.emf'))
    subprocess.run([a.maker, os.path.join(a.work, 'unused.emf'), os.path.join(files, SHADED + '.emf')], check=True)
    names.append(SHADED)
    # The browser build draws files with EMF+ records from their GDI records.
    subprocess.run([a.tool, 'svg', '-q', '--gdi-fallback', files, '-o', os.path.join(harness, 'native')],
                   check=False)
    failures = []

    # The page starts its converter from file:// too (the module is inside emfilter-inline.js).
    # The page is read once its virtual time has run out; compiling the module takes real
    # time, which a loaded machine stretches, so a page not ready yet is read again with more.
    ready = False
    for budget in (10000, 60000, 240000):
        profile = tempfile.mkdtemp(prefix='profile-', dir=a.work)
        argv = [browser, '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--user-data-dir=' + profile, '--virtual-time-budget=%d' % budget, '--dump-dom',
                'file://' + os.path.join(root, 'site', 'index.html')]
        if os.geteuid() == 0:
            argv.insert(2, '--no-sandbox')
        dom = subprocess.run(argv, capture_output=True, text=True, timeout=300,
                             env=dict(os.environ, HOME=profile)).stdout
        shutil.rmtree(profile, ignore_errors=True)
        if re.search(r'<span id="status"[^>]*>Ready<', dom):
            ready = True
            break
    if not ready:
        failures.append('the viewer opened from file:// does not start its converter')

    reports = Reports()
    server = serve(root, reports)
    base = 'http://127.0.0.1:%d/' % server.server_address[1]

    # Every corpus file through the module, beside the native SVG.
    run_browser(browser, base + 'harness/harness.html?convert=' + ','.join(names), a.work, reports.done)
    got = {i['name']: i for i in reports.items}
    identical, agreed, lows = 0, [], []
    for n in names:
        item = got.get(n)
        if item is None or 'error' in item:
            failures.append(f'{n}: not converted in the browser ({item and item.get("error")})')
            continue
        native = open(os.path.join(harness, 'native', n + '.svg'), encoding='utf-8').read()
        if item['svg'] == native:
            identical += 1
            continue
        os.makedirs(os.path.join(a.work, 'differ'), exist_ok=True)
        with open(os.path.join(a.work, 'differ', n + '.svg'), 'w', encoding='utf-8') as f:
            f.write(item['svg'])
        # Runs drawn as glyph outlines are laid-out text too (the browser draws them as text).
        if '<text' not in native and 'xlink:href="#t' not in native and n != SHADED:
            failures.append(f'{n}: the SVG differs from the native one though no text is laid out in it')
            continue
        if warnings_comment(item['svg']) != warnings_comment(native):
            failures.append(f'{n}: warnings differ: {warnings_comment(item["svg"])!r} '
                            f'(native {warnings_comment(native)!r})')
        if not item.get('ours_png') or not item.get('native_png'):
            failures.append(f'{n}: the browser could not draw one of the SVGs')
            continue
        ours, theirs = png_array(item['ours_png']), png_array(item['native_png'])
        agree = score.compare(score.to_array(theirs, theirs.size)[0], score.to_array(ours, theirs.size)[0])[0]
        agreed.append(agree)
        if agree < MIN_AGREE:
            lows.append((agree, n))
            os.makedirs(os.path.join(a.work, 'low'), exist_ok=True)
            ours.save(os.path.join(a.work, 'low', n + '.ours.png'))
            theirs.save(os.path.join(a.work, 'low', n + '.native.png'))
    for agree, n in sorted(lows):
        failures.append(f'{n}: agreement {agree:.4f} with the native SVG in this browser (needs {MIN_AGREE})')
    ms = sorted(i.get('ms', 0) for i in reports.items)
    print(f'{len(names)} files: {identical} byte-identical, {len(agreed)} compared by pixels '
          f'(lowest {min(agreed, default=1):.4f}); module {sum(ms):.0f} ms in all, median {ms[len(ms) // 2]:.1f} ms')

    # The viewer with a damaged file and two corpus pictures.
    damaged = os.path.join(root, 'files', 'damaged.emf')
    subprocess.run([a.maker, damaged], check=True)
    shown = ['damaged.emf']
    for n in ('test-039', 'test-164'):
        if n in names:
            shutil.copy(os.path.join(a.corpus, n + '.emf'), os.path.join(root, 'files'))
            shown.append(n + '.emf')
    shot = os.path.join(a.work, 'viewer.png')
    # Chromium takes the screenshot when the page's virtual time has run out; on a loaded
    # machine the page may not have drawn its pictures by then, and is run again with more.
    for budget in (60000, 240000):
        reports.done.clear()
        reports.cards = None
        if os.path.exists(shot):
            os.remove(shot)
        run_browser(browser, base + 'harness/harness.html?viewer=' + ','.join(shown), a.work, reports.done,
                    screenshot=shot, budget=budget)
        if sorted(c['name'] for c in reports.cards or []) == sorted(shown):
            break
    server.shutdown()
    cards = {c['name']: c for c in reports.cards or []}
    if sorted(cards) != sorted(shown):
        failures.append(f'the viewer shows {sorted(cards)}, not {sorted(shown)}')
    elif not os.path.exists(shot):
        failures.append('no screenshot of the viewer')
    else:
        picture = np.asarray(Image.open(shot).convert('RGB')).astype(int)
        d = cards['damaged.emf']
        if d['status'] != 'errors' or not any('error 9' in w for w in d['shown_warnings']):
            failures.append(f'the damaged file shows {d["status"]} with warnings {d["shown_warnings"]}')
        for name, c in cards.items():
            x, y, w, h = (int(round(v)) for v in c['view'])
            box = picture[y + 2:y + h - 2, x + 2:x + w - 2]
            ink = (np.abs(box - 255).max(-1) > 40).mean()
            red = ((box[..., 0] > 200) & (box[..., 1] < 60) & (box[..., 2] < 60)).mean()
            blue = ((box[..., 2] > 200) & (box[..., 0] < 60) & (box[..., 1] < 60)).mean()
            print(f'viewer: {name}: {c["status"]}, {len(c["shown_warnings"])} warnings shown, '
                  f'{ink:.1%} of its view drawn')
            if ink < 0.01:
                failures.append(f'the viewer shows nothing where {name} is')
            if name == 'damaged.emf' and (red < 0.05 or blue < 0.05):
                failures.append(f'the damaged file does not show the boxes before the damage '
                                f'({red:.1%} red, {blue:.1%} blue)')
        print('viewer screenshot:', shot)
        zoom = reports.viewer.get('zoom', 0)
        if abs(zoom - 1.25) > 0.01:
            failures.append(f'the zoom button scales the picture by {zoom}, not 1.25')
        png = png_array(reports.viewer['png']).convert('RGB') if reports.viewer.get('png') else None
        if png is None or png.size[0] != 200:
            failures.append(f'toPng gives {png and png.size}, not a picture 200 pixels wide')
        else:
            px = np.asarray(png).astype(int)
            red = ((px[..., 0] > 200) & (px[..., 1] < 60) & (px[..., 2] < 60)).mean()
            if red < 0.05:
                failures.append(f'the PNG of the damaged file has {red:.1%} red')
    for f in failures:
        print('FAIL', f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
