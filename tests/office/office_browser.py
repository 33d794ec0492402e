#!/usr/bin/python3
"""The back office in a real browser (headless chromium through chromedriver) against the real
server: a computer's request from the web form approved, a notice published, an announcement
with a picture published, an import with a bad line, a password-change request applied. Each flow
ends with the dealers' API answering what the staff did, as the real client calls it.

Usage: office_browser.py --server PATH/zubra-server [--screenshots DIR]
Exits 77 (skipped) when chromium, chromedriver or selenium is missing."""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77
STAFF = ("ayse", "yönetici", "Ofis.Sifre1")


def skip(reason):
    print("office_browser: SKIPPED: " + reason)
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions as EC
    from selenium.webdriver.support.select import Select
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("python3-selenium is not installed")


class Server:
    """zubra-server on free loopback ports with a demo database in a temporary folder."""

    def __init__(self, binary, folder):
        self.binary = binary
        self.db = "sqlite:" + os.path.join(folder, "zubra.db")
        self.setup = os.path.join(folder, "setup")
        self.log = open(os.path.join(folder, "server.log"), "w")
        self.process = subprocess.Popen(
            [binary, "--db", self.db, "--port", "0", "--web-port", "0", "--office-port", "0", "--bind",
             "127.0.0.1", "--seed", "demo", "--setup-dir", self.setup, "--quiet"],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline().split()
        # zubra-server listening on port P web W office O
        self.api, self.web, self.office = int(line[4]), int(line[6]), int(line[8])

    def admin(self, *words, stdin=None):
        done = subprocess.run([self.binary, "admin", "--db", self.db, *words], input=stdin, text=True,
                              capture_output=True)
        if done.returncode != 0:
            raise AssertionError("admin %s: %s" % (" ".join(words), done.stderr))
        return done.stdout

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


class Api:
    """The dealers' API as the real client calls it."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d/datasnap/rest/TServerMethods1/" % port
        self.token = None

    def call(self, method, *parameters, authorization=None):
        request = urllib.request.Request(self.base + method, data=json.dumps({"_parameters": list(parameters)}).encode(),
                                         headers={"Content-Type": "application/json"}, method="POST")
        if authorization:
            request.add_header("Authorization", authorization)
        elif self.token:
            request.add_header("Authorization", "Bearer " + self.token)
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                session = answer.headers.get("X-Zubra-Session")
                return json.loads(answer.read()), session
        except urllib.error.HTTPError as e:
            raise AssertionError("%s answered %d: %s" % (method, e.code, e.read()[:300]))

    def login(self, identity, user, password):
        basic = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        answer, session = self.call("BuyukGetir", identity, authorization=basic)
        record = answer["result"][-1]["fields"]
        self.token = session
        return record, session


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok: " + what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        skip("chromium or chromedriver is not installed (Debian: chromium chromium-driver)")

    folder = tempfile.mkdtemp(prefix="zubra-office-browser-")
    server = Server(args.server, folder)
    browser = None
    try:
        server.admin("add-staff", STAFF[0], STAFF[1], stdin=STAFF[2] + "\n")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        options.add_experimental_option("prefs", {"intl.accept_languages": "tr-TR,tr"})
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1366,768", "--lang=tr", "--user-data-dir=" + os.path.join(folder, "chrome")):
            options.add_argument(flag)
        # The browser's own texts (file and date fields) in Turkish, as the staff's browsers show them.
        environment = dict(os.environ, LANGUAGE="tr", LANG="tr_TR.UTF-8")
        browser = webdriver.Chrome(service=Service(driver_path, env=environment), options=options)
        # Pages as a 1366 × 768 screen shows them.
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": 1366, "height": 768, "deviceScaleFactor": 1, "mobile": False})
        wait = WebDriverWait(browser, 20)
        office = "http://127.0.0.1:%d" % server.office
        web = "http://127.0.0.1:%d" % server.web

        def shot(name):
            if args.screenshots:
                os.makedirs(args.screenshots, exist_ok=True)
                browser.save_screenshot(os.path.join(args.screenshots, name + ".png"))

        def notice():
            return wait.until(EC.presence_of_element_located((By.CSS_SELECTOR, "main p.bilgi, main p.hata"))).text

        # Log in as staff.
        browser.get(office + "/computers")
        check(browser.current_url.endswith("/login"), "a page without a session leads to the login page")
        shot("giris")
        browser.find_element(By.ID, "ad").send_keys(STAFF[0])
        browser.find_element(By.ID, "sifre").send_keys(STAFF[2])
        browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        wait.until(EC.presence_of_element_located((By.CSS_SELECTOR, ".kartlar")))
        check("Özet" in browser.title, "the staff member logs in and sees the dashboard")

        # 1. An unknown computer's request from the web form, approved; then the client's login works.
        identity, user, password = "PC-SELENIUM-1", "YENIBAYI", "Yeni.Sifre9"
        browser.get(web + "/formmailgonder.aspx?carino=0&kullanici=%s&id=%s" % (user, identity))
        for name, value in (("firmaadi", "Selenium Oto Yedek Parça"), ("adres1", "Sanayi Sitesi 4. Blok"),
                            ("ilce", "Kartal"), ("sehir", "İstanbul"), ("telefon", "0216 555 00 00"),
                            ("yetkili", "Gülşen Öztürk"), ("sifre", password), ("mail", "gulsen@example.com")):
            browser.find_element(By.ID, name).send_keys(value)
        browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        wait.until(EC.title_contains("İsteğiniz Alındı"))
        browser.get(office + "/computers")
        box = wait.until(EC.presence_of_element_located(
            (By.XPATH, "//div[contains(@class,'kutu')][.//b[text()='%s']]" % identity)))
        shot("bilgisayarlar")
        form = box.find_element(By.XPATH, ".//form[.//input[@name='yol' and @value='yeni']]")
        check(form.find_element(By.NAME, "kullanici").get_attribute("value") == user,
              "the approval form offers the user name the request asked for")
        form.find_element(By.NAME, "cari").send_keys("120.01.003")
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        check("açıldı" in notice(), "the request is approved: the user is made and the computer registered")
        record, session = Api(server.api).login(identity, user, password)
        check(record["FVarmi"] and session and record["FSIFRE"] == password,
              "the client's login call works for the approved computer")

        # 2. A notice published, then KayanYaziGetir answers it.
        text = "<b>Yeni</b> kampanya başladı: tüm balatalarda %10 indirim"
        browser.get(office + "/notices")
        field = wait.until(EC.presence_of_element_located((By.ID, "kayanyazi")))
        field.clear()
        field.send_keys(text)
        wait.until(lambda b: "<b>Yeni</b>" in b.find_element(By.ID, "onizleme").get_attribute("innerHTML"))
        check(True, "the live preview shows the notice's bold text")
        shot("kayan-yazi")
        browser.find_element(By.CSS_SELECTOR, "button[value=yayinla]").click()
        check("yayınlandı" in notice(), "the notice is published")
        dealer = Api(server.api)
        dealer.login("DEMO-BAYI3", "BAYI3", "1234")
        answer, _ = dealer.call("KayanYaziGetir")
        check(answer["result"][-1] == text, "KayanYaziGetir answers the published notice")

        # 3. An announcement with a picture, then AcilisEkranlarVer2 lists it.
        with urllib.request.urlopen(web + "/resimgoster.ashx?id=1", timeout=30) as picture:
            jpeg = picture.read()
        picture_path = os.path.join(folder, "duyuru.jpg")
        with open(picture_path, "wb") as f:
            f.write(jpeg)
        browser.get(office + "/announcements")
        Select(wait.until(EC.presence_of_element_located((By.NAME, "tur")))).select_by_value("announcement")
        browser.find_element(By.NAME, "baslik").send_keys("Kış Lastiği Kampanyası")
        browser.find_element(By.NAME, "hedef").send_keys("#KAMPANYA#")
        browser.find_element(By.NAME, "resim").send_keys(picture_path)
        browser.find_element(By.XPATH, "//button[text()='Kaydet ve yayınla']").click()
        check("kaydedildi" in notice(), "the announcement is saved")
        check(Select(browser.find_element(By.NAME, "tur")).first_selected_option.get_attribute("value") ==
              "announcement", "the saved announcement is shown with its own kind chosen")
        shot("duyurular")
        answer, _ = dealer.call("AcilisEkranlarVer2")
        screens = answer["result"][-1]["fields"]["FEkranlar"]
        published = [s["fields"] for s in screens if s["fields"]["FBaslik"] == "Kış Lastiği Kampanyası"]
        check(len(published) == 1 and published[0]["FArama"] == "#KAMPANYA#" and
              bytes.fromhex(published[0]["FResim"]) == jpeg,
              "AcilisEkranlarVer2 lists the announcement with its picture")

        # 4. An import with one bad line: nothing imported, the line and its reason shown.
        csv_path = os.path.join(folder, "plasiyerler.csv")
        with open(csv_path, "w", encoding="utf-8") as f:
            f.write("code;name;phone;mail;changed_at\n"
                    "T91;HAKAN DEMİR;0212 555 10 91;hakan@example.com;01.03.2026 08:00\n"
                    "T92;;0212 555 10 92;bos@example.com;01.03.2026 08:00\n")
        browser.get(office + "/exchange")
        Select(wait.until(EC.presence_of_element_located((By.NAME, "tur")))).select_by_value("reps")
        browser.find_element(By.NAME, "dosya").send_keys(csv_path)
        browser.find_element(By.XPATH, "//button[text()='Aktar']").click()
        rows = wait.until(EC.presence_of_element_located((By.ID, "hatali-satirlar"))).find_elements(By.TAG_NAME, "tr")
        check(len(rows) == 2 and rows[1].find_elements(By.TAG_NAME, "td")[0].text == "3",
              "the import's bad line 3 is shown with its reason: " + rows[-1].text)
        check("aktarılmadı" in notice(), "nothing was imported")
        shot("erp-aktarimi")

        # 5. A password-change request from the program, applied with one click; the new password logs in.
        new_password = "Degisti.42"
        fields = ["DEMO-BAYI3", "Şifre değişikliği", "", "", "", "", "", "", "", "", "", "", "BAYI3", new_password,
                  "", ""]
        answer, _ = dealer.call("MailGonserCari", *fields)
        number = answer["result"][-1]
        browser.get(office + "/users")
        shot("kullanicilar")
        row = wait.until(EC.presence_of_element_located((By.XPATH, "//tr[td[1][text()='%d']]" % number)))
        row.find_element(By.XPATH, ".//button[text()='Uygula']").click()
        check("değiştirildi" in notice(), "the password request is applied")
        record, session = Api(server.api).login("DEMO-BAYI3", "BAYI3", new_password)
        check(session and record["FSIFRE"] == new_password, "the new password logs in")

        if args.screenshots:
            for page, name in (("/", "ozet"), ("/orders", "siparisler"), ("/audit?cari=120.01.001&baslangic=2020-01-01",
                                                                           "denetim"),
                               ("/outbox", "giden-kutusu"), ("/versions", "surumler"), ("/staff-log", "kayitlar")):
                browser.get(office + page)
                wait.until(EC.presence_of_element_located((By.TAG_NAME, "main")))
                shot(name)
        print("office_browser: all flows passed")
        return 0
    finally:
        if browser is not None:
            browser.quit()
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
