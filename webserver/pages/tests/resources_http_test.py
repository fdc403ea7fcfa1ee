#!/usr/bin/python3
"""HTTP-level tests of the static resources and of complete large replies:
the probe inside the sandbox, a raw client.

    resources_http_test.py PROBE [unittest arguments]
"""

import os
import re
import socket
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_support as hs  # noqa: E402

PROBE = None
PROTOTYPE = "/usr/share/javascript/prototype/prototype.js"

# Path, content type, pixel size (width, height) of every resource.
RESOURCES = [
    ("/images/arr_collapse.gif", "image/gif", (7, 6)),
    ("/images/arr_expand.gif", "image/gif", (6, 7)),
    ("/images/att_small.gif", "image/gif", (14, 14)),
    ("/images/btn_bg.gif", "image/gif", (91, 42)),
    ("/images/collapse.gif", "image/gif", (9, 9)),
    ("/images/error.gif", "image/gif", (16, 16)),
    ("/images/expand.gif", "image/gif", (9, 9)),
    ("/images/header_add_remove_components_bg.gif", "image/gif", (62, 55)),
    ("/images/header_install_upgrade_product_bg.gif", "image/gif", (66, 61)),
    ("/images/header_main_bg.gif", "image/gif", (72, 68)),
    ("/images/header_repair_products_bg.gif", "image/gif", (58, 60)),
    ("/images/header_uninstall_patch_bg.gif", "image/gif", (67, 60)),
    ("/images/header_uninstall_product_bg.gif", "image/gif", (63, 62)),
    ("/images/header_update_components_bg.gif", "image/gif", (62, 62)),
    ("/images/icon_add_remove_components_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_add_remove_components_disabled_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_arrow.gif", "image/gif", (13, 13)),
    ("/images/icon_arrow_disabled_bg.gif", "image/gif", (13, 13)),
    ("/images/icon_default_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_default_product.gif", "image/gif", (32, 32)),
    ("/images/icon_default_product_disabled.gif", "image/gif", (32, 32)),
    ("/images/icon_install_upgrade_product_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_install_upgrade_product_disabled_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_installed_bg.gif", "image/gif", (14, 14)),
    ("/images/icon_not_installed_bg.gif", "image/gif", (14, 14)),
    ("/images/icon_partly_installed_bg.gif", "image/gif", (14, 14)),
    ("/images/icon_qalm.gif", "image/gif", (32, 32)),
    ("/images/icon_qalm_disabled.gif", "image/gif", (32, 32)),
    ("/images/icon_qals.gif", "image/gif", (32, 32)),
    ("/images/icon_repair_product_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_repair_product_disabled_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_uninstall_patch_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_uninstall_patch_disabled_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_uninstall_product_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_uninstall_product_disabled_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_update_components_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_update_components_disabled_bg.gif", "image/gif", (32, 32)),
    ("/images/icon_updates_available_bg.gif", "image/gif", (14, 14)),
    ("/images/indicator.gif", "image/gif", (16, 16)),
    ("/images/ok.gif", "image/gif", (16, 16)),
    ("/images/holvantis.gif", "image/gif", (90, 19)),
    ("/images/holvantis_logo.gif", "image/gif", (113, 35)),
    ("/images/top_bg.gif", "image/gif", (5, 74)),
    ("/images/top_login_bg.gif", "image/gif", (5, 300)),
    ("/images/gauge/begin-empty.gif", "image/gif", (4, 9)),
    ("/images/gauge/begin-filled.gif", "image/gif", (4, 9)),
    ("/images/gauge/empty.gif", "image/gif", (2, 9)),
    ("/images/gauge/end-empty.gif", "image/gif", (3, 9)),
    ("/images/gauge/end-filled.gif", "image/gif", (3, 9)),
    ("/images/gauge/fill.gif", "image/gif", (2, 9)),
    ("/images/header_login_bg.png", "image/png", (134, 189)),
    ("/css/ie.css", "text/css", None),
    ("/css/style.css", "text/css", None),
    ("/js/common.js", "text/javascript", None),
    ("/js/gui.js", "text/javascript", None),
    ("/js/prototype.js", "text/javascript", None),
]

RESOURCE_HEADERS = ["X-Content-Type-Options: nosniff", "X-Frame-Options: DENY",
                    "Referrer-Policy: no-referrer"]


def gif_frames_and_loop(data):
    """The number of images of a GIF and whether it has a looping extension."""
    pos = 13
    flags = data[10]
    if flags & 0x80:
        pos += 3 * (2 << (flags & 7))
    frames, loops = 0, False
    while pos < len(data):
        block = data[pos]
        if block == 0x3B:
            break
        if block == 0x21:
            label = data[pos + 1]
            pos += 2
            if label == 0xFF and data[pos + 1:pos + 12] == b"NETSCAPE2.0":
                loops = True
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
        elif block == 0x2C:
            frames += 1
            local = data[pos + 9]
            pos += 10
            if local & 0x80:
                pos += 3 * (2 << (local & 7))
            pos += 1
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
        else:
            raise AssertionError("bad GIF block %x at %d" % (block, pos))
    return frames, loops


def pixel_size(data):
    if data.startswith(b"GIF"):
        return struct.unpack("<HH", data[6:10])
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return struct.unpack(">II", data[16:24])
    return None


class ResourcesTest(unittest.TestCase):
    def setUp(self):
        self.fe = hs.FrontEnd(PROBE)
        self.addCleanup(self.fe.stop)
        self.fe.start(backend=False)

    def test_every_resource_without_a_cookie(self):
        for path, content_type, size in RESOURCES:
            with self.subTest(path=path):
                answer = self.fe.get(path)
                self.assertEqual(answer.status_line, "HTTP/1.1 200 OK")
                self.assertEqual(answer.header("content-type"), content_type)
                self.assertEqual(answer.header("content-length"), str(len(answer.body)))
                self.assertIn("Content-length: %d" % len(answer.body), answer.header_lines)
                self.assertIsNone(answer.header("set-cookie"))
                self.assertIsNone(answer.header("cache-control"))
                for header in RESOURCE_HEADERS:
                    self.assertIn(header, answer.header_lines)
                if size is not None:
                    if content_type == "image/gif":
                        self.assertTrue(answer.body.startswith(b"GIF89a"))
                    self.assertEqual(pixel_size(answer.body), size)
        self.assertEqual(self.fe.requests(), [])

    def test_indicator_loops_over_twelve_frames(self):
        body = self.fe.get("/images/indicator.gif").body
        self.assertEqual(gif_frames_and_loop(body), (12, True))
        self.assertEqual(gif_frames_and_loop(self.fe.get("/images/ok.gif").body), (1, False))

    def test_prototype_is_debians_file(self):
        with open(PROTOTYPE, "rb") as f:
            expected = f.read()
        self.assertEqual(len(expected), 199825)
        self.assertEqual(self.fe.get("/js/prototype.js").body, expected)

    def test_style_sheet_refers_only_to_table_images(self):
        css = self.fe.get("/css/style.css").text
        paths = {path for path, _, _ in RESOURCES}
        references = re.findall(r"url\(([^)]*)\)", css)
        self.assertTrue(references)
        for reference in references:
            with self.subTest(reference=reference):
                self.assertTrue(reference.startswith("../images/"), reference)
                self.assertIn("/" + reference[3:], paths)

    def test_query_and_body_change_nothing(self):
        plain = self.fe.get("/css/ie.css").raw
        self.assertEqual(self.fe.get("/css/ie.css?x=1&secret=y").raw, plain)
        self.assertEqual(self.fe.request("POST", "/css/ie.css", body="a=1").raw, plain)
        self.assertEqual(self.fe.get("/images/gauge/").status, 404)

    def test_clients_that_leave_early_do_not_stop_the_server_or_grow_it(self):
        with open(PROBE, "rb") as f:
            if b"__asan_init" in f.read():
                # AddressSanitizer's quarantine keeps freed memory: the
                # figure would measure the sanitizer, not the server.
                self.skipTest("resident memory is measured in the plain build only")
        def rss():
            with open("/proc/%d/status" % self.fe.processes[-1].pid) as f:
                return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

        request = hs.build_request("GET", "/js/prototype.js")
        for round_ in range(2):
            if round_ == 1:
                before = rss()
            for _ in range(500):
                sock = socket.create_connection(("127.0.0.1", hs.PORT), timeout=10)
                sock.sendall(request)
                sock.recv(1024)
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                sock.close()
        time.sleep(0.5)
        self.assertLess(rss() - before, 2048, "kB grown over 500 early closes")
        self.assertEqual(len(self.fe.get("/js/prototype.js").body), 199825)


if __name__ == "__main__":
    hs.main(globals())
