-- 0003: image sizes on references, so a page can reserve the space of an
-- image and its thumbnail before they load. NULL for everything else.

ALTER TABLE refs ADD COLUMN width INTEGER;
ALTER TABLE refs ADD COLUMN height INTEGER;
ALTER TABLE refs ADD COLUMN thumb_w INTEGER;
ALTER TABLE refs ADD COLUMN thumb_h INTEGER;
