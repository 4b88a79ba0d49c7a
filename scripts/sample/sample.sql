-- The sample database of scripts/run --sandbox: a small shop. Customers place orders, orders hold
-- lines of products (a chain of foreign keys), employees report to employees (a reference to the
-- same table), products are indexed by category, a view sums the orders, and a user-defined
-- function from the server's plugin folder.
CREATE DATABASE sample_shop CHARACTER SET utf8mb4;
USE sample_shop;

CREATE TABLE employees (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(80) NOT NULL,
  manager_id INT NULL,
  CONSTRAINT fk_employees_manager FOREIGN KEY (manager_id) REFERENCES employees (id)
) ENGINE=InnoDB;

CREATE TABLE customers (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(80) NOT NULL,
  city VARCHAR(60) NOT NULL,
  account_manager_id INT NULL,
  CONSTRAINT fk_customers_manager FOREIGN KEY (account_manager_id) REFERENCES employees (id)
) ENGINE=InnoDB;

CREATE TABLE products (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(80) NOT NULL,
  category VARCHAR(40) NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  KEY ix_products_category (category, name)
) ENGINE=InnoDB;

CREATE TABLE orders (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  customer_id INT NOT NULL,
  ordered_on DATE NOT NULL,
  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)
) ENGINE=InnoDB;

CREATE TABLE order_lines (
  order_id INT NOT NULL,
  line_no INT NOT NULL,
  product_id INT NOT NULL,
  quantity INT NOT NULL,
  PRIMARY KEY (order_id, line_no),
  CONSTRAINT fk_lines_order FOREIGN KEY (order_id) REFERENCES orders (id) ON DELETE CASCADE,
  CONSTRAINT fk_lines_product FOREIGN KEY (product_id) REFERENCES products (id)
) ENGINE=InnoDB;

INSERT INTO employees (id, name, manager_id) VALUES
  (1, 'Ada Morgan', NULL), (2, 'Ben Ortiz', 1), (3, 'Cleo Park', 1), (4, 'Dev Rao', 2), (5, 'Eli Stone', 2);

INSERT INTO customers (name, city, account_manager_id)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
SELECT CONCAT('Customer ', i), ELT(1 + i % 5, 'Lisbon', 'Oslo', 'Turin', 'Ghent', 'Cork'), 2 + i % 4 FROM n;

INSERT INTO products (name, category, price)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
SELECT CONCAT('Product ', i), ELT(1 + i % 4, 'tools', 'garden', 'kitchen', 'books'), 1.50 + (i * 37 % 200) / 4 FROM n;

INSERT INTO orders (customer_id, ordered_on)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)
SELECT 1 + i * 7 % 60, DATE '2024-01-01' + INTERVAL i DAY FROM n;

INSERT INTO order_lines (order_id, line_no, product_id, quantity)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299)
SELECT 1 + i DIV 2, 1 + i % 2, 1 + i * 13 % 40, 1 + i % 5 FROM n;

CREATE VIEW order_totals AS
  SELECT o.id AS order_id, c.name AS customer, SUM(l.quantity * p.price) AS total
  FROM orders o
  JOIN customers c ON c.id = o.customer_id
  JOIN order_lines l ON l.order_id = o.id
  JOIN products p ON p.id = l.product_id
  GROUP BY o.id, c.name;

CREATE FUNCTION sample_double RETURNS INTEGER SONAME 'tidewell_sample_udf.so';
